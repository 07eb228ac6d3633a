// The Input Data dialog: conversion, the blocking write and what a click during it does.
#include "watchpane/input_data_dlg.h"

#include "watchpane/watch_pane_texts.h"

#include "tolapi/error_texts.h"
#include "tolapi/node_value_conversion.h"

#include "platform/message_box.h"

#include <vector>

namespace watchpane {

// Turns typed text into device bytes, hands them to the writer and tells the form whether to stay
// open, end with OK or cancel. OnInitDialog must run before a showing, since it resets the write
// state. While OnOK blocks in the writer, OnCancel and OnCloseBox can be entered from the running
// message loop; they then record the wish in m_writeState, and OnOK acts on it once the writer
// returns.
CInputDataDlg::CInputDataDlg(std::string nodeName, platform::WORD kind, DeviceWriter writer)
    : m_nodeName(std::move(nodeName)), m_kind(kind), m_writer(std::move(writer)) {}

void CInputDataDlg::OnInitDialog() {
    m_converted = 0;
    m_writeState = kWriteIdle;
    if (m_addressHold) {
        m_valueText = m_lastText;
        m_selectValue = true;
    } else {
        m_valueText.clear();
        m_selectValue = false;
    }
}

CInputDataDlg::End CInputDataDlg::OnOK(const std::string& text) {
    if (m_writeState != kWriteIdle) return End::Open;  // a write runs: its end decides
    std::vector<platform::BYTE> data(tolapi::SizeofBinData(m_kind, kMaxInputValues) + 4, 0);
    platform::DWORD error = 0;
    platform::WORD count =
        tolapi::StrToBinData(text.c_str(), m_kind, kMaxInputValues, data.data(), &error);
    // The conversion wants the number of values: the values read before the first that did not
    // convert are taken again as the whole text, which fails when anything else is left.
    if (error != 0 && m_kind != tolapi::kKindString && count > 0)
        count = tolapi::StrToBinData(text.c_str(), m_kind, count, data.data(), &error);
    // Text of blanks, tabs and commas alone counts as empty input: count stays 0 and the dialog
    // ends with OK without a write.
    if (error != 0 && count == 0 && text.find_first_not_of(" \t,") == std::string::npos)
        error = 0;  // no value at all
    if (error != 0) {
        platform::MessageBox(0, watchpaneText(IDS_INVALID_DATA).c_str(),
                             watchpaneText(IDD_INPUT_DATA).c_str(),
                             platform::MB_OK | platform::MB_ICONEXCLAMATION);
        return End::Open;
    }
    m_converted = count;
    if (count == 0) return End::Ok;

    m_writeState = kWriteBusy;
    // Without a writer, 9406 takes the failure path below like any other error code.
    const int result =
        m_writer ? m_writer(m_nodeName.c_str(), m_deviceName.c_str(), data.data(), count, m_kind)
                 : 9406;
    // Read again after the call, because a click handled during the write may have changed the
    // state.
    const bool stopAsked = m_writeState == kWriteCancelAsked || m_writeState == kWriteCloseAsked;
    if (!stopAsked) m_writeState = kWriteIdle;
    if (result == 0) {
        // The write has already succeeded and is not undone; the dialog ends as cancelled and
        // keeps neither its text nor its place.
        if (stopAsked) return End::Cancel;
        m_lastText = text;
        m_keptX = m_windowX;
        m_keptY = m_windowY;
        m_placeKept = true;
        return End::Ok;
    }
    const std::string message =
        tolapi::LoadErrorMessage(static_cast<tolapi::SystemErrorCode>(result));
    platform::MessageBox(0, message.c_str(), watchpaneText(IDD_INPUT_DATA).c_str(),
                         platform::MB_OK | platform::MB_ICONEXCLAMATION);
    m_converted = 0;
    return stopAsked ? End::Cancel : End::Open;
}

CInputDataDlg::End CInputDataDlg::OnCancel() {
    // After the first request the state is neither busy nor idle, so further clicks change nothing
    // until OnOK returns.
    if (m_writeState == kWriteBusy) {
        m_writeState = kWriteCancelAsked;
        return End::Open;
    }
    return m_writeState == kWriteIdle ? End::Cancel : End::Open;
}

CInputDataDlg::End CInputDataDlg::OnCloseBox() {
    if (m_writeState == kWriteBusy) {
        m_writeState = kWriteCloseAsked;
        return End::Open;
    }
    return m_writeState == kWriteIdle ? End::Cancel : End::Open;
}

int NextInputOffset(int w, platform::WORD kind, int byteSize, int converted, bool addressHold) {
    if (addressHold) return w;
    if (converted <= 0) return w + 1;
    // Rounds up to whole devices: 5 bytes at 2 per device move on by (5 + 1) / 2 = 3.
    if (kind == tolapi::kKindString && byteSize > 0) return w + (converted + byteSize - 1) / byteSize;
    return w + converted;
}

}  // namespace watchpane
