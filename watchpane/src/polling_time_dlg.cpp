// The Polling Time dialog's exchange and checks.
#include "watchpane/polling_time_dlg.h"

#include "watchpane/watch_pane_texts.h"

#include "platform/message_box.h"
#include "platform/text_format.h"

#include <charconv>

namespace watchpane {

namespace {

// The whole text (blanks around it allowed) as a number of T; false when it is none or out of T.
template <typename T>
bool readNumber(const std::string& text, T& out) {
    size_t begin = text.find_first_not_of(' ');
    size_t end = text.find_last_not_of(' ');
    if (begin == std::string::npos) return false;
    const char* first = text.data() + begin;
    const char* last = text.data() + end + 1;
    // from_chars accepts no leading plus, so one is skipped; a lone "+" then leaves nothing to
    // read and fails.
    if (*first == '+') ++first;
    auto [ptr, ec] = std::from_chars(first, last, out);
    // Both tests are needed: ec catches values out of T's range, ptr catches trailing text such as
    // the "a" of "12a". With an unsigned T, "-1" fails as well.
    return ec == std::errc() && ptr == last;
}

void refuse(const std::string& text) {
    platform::MessageBox(0, text.c_str(), watchpaneText(IDD_POLLING_TIME).c_str(),
                         platform::MB_OK | platform::MB_ICONEXCLAMATION);
}

bool readPlaces(const std::string& text, int& out) {
    int value = 0;
    // A text that is no number and a number out of range get the same message; out is written only
    // on success.
    if (!readNumber(text, value) || value < kPlacesMin || value > kPlacesMax) {
        refuse(platform::formatText(watchpaneText(IDS_ENTER_RANGE), {kPlacesMin, kPlacesMax}));
        return false;
    }
    out = value;
    return true;
}

}  // namespace

CPollingTimeDlg::CPollingTimeDlg(platform::DWORD pollingTime, int integerPlaces,
                                 int decimalPlacesPlusOne)
    : m_pollingTime(pollingTime),
      m_integerPlaces(integerPlaces),
      m_decimalPlacesPlusOne(decimalPlacesPlusOne) {}

void CPollingTimeDlg::OnInitDialog() {
    m_controls.pollingTime = std::to_string(m_pollingTime);
    m_controls.integerPlaces = std::to_string(m_integerPlaces);
    // The stored value is one more than the decimals shown: 4 appears as "3", and OnOK adds the
    // one back.
    m_controls.decimalPlaces = std::to_string(m_decimalPlacesPlusOne - 1);
}

bool CPollingTimeDlg::OnOK() {
    // Values are read into locals and stored together at the end, so a refusal in any field leaves
    // the old settings whole. The first refusal returns at once, which shows one message and keeps
    // the form open.
    uint32_t polling = 0;
    if (!readNumber(m_controls.pollingTime, polling)) {
        refuse(watchpaneText(IDS_ENTER_UNSIGNED));
        return false;
    }
    int integerPlaces = 0;
    int decimalPlaces = 0;
    if (!readPlaces(m_controls.integerPlaces, integerPlaces)) return false;
    if (!readPlaces(m_controls.decimalPlaces, decimalPlaces)) return false;
    m_pollingTime = polling;
    m_integerPlaces = integerPlaces;
    m_decimalPlacesPlusOne = decimalPlaces + 1;
    return true;
}

}  // namespace watchpane
