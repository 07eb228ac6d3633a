// The editor's progress window (dialog 2115) as a model: a message line, a bar, a count line and a
// Cancel flag that its owner tests between the steps of a long device operation. A view (the Qt
// window, or none in tests) shows the model; the owner destroys model and view together.
#pragma once

#include "quillon/export.h"

#include <cstdint>
#include <memory>
#include <string>

namespace quillon {

inline constexpr uint32_t kProgressDialogId = 2115;
// The window's caption is the string of its dialog id.
inline constexpr uint32_t kStringProgressCaption = kProgressDialogId;

class CProgressDlg;

// What shows a progress model. The model calls it after every change; `pumpEvents` lets pending
// window events through so that a click on Cancel reaches the model between two steps.
class CORVANE_QUILLON_EXPORT ProgressView {
public:
    virtual ~ProgressView();
    virtual void showProgress(CProgressDlg& model) = 0;
    virtual void hideProgress() = 0;
    virtual void refresh(CProgressDlg& model) = 0;
    virtual void pumpEvents() {}
};

class CORVANE_QUILLON_EXPORT CProgressDlg {
public:
    // Keeps the three values and shows the window through `view` (may be null).
    CProgressDlg(uint32_t messageId, uint16_t total, uint8_t cancelled, std::unique_ptr<ProgressView> view = nullptr);
    ~CProgressDlg();
    CProgressDlg(const CProgressDlg&) = delete;
    CProgressDlg& operator=(const CProgressDlg&) = delete;

    // The position modulo 65536, and the count line "%5d / %5d : %3d %%" with it.
    void SetPos(int position);
    // The bar runs low .. high (both taken as 16-bit numbers); total becomes high.
    void SetRange(int low, int high);
    // The message line becomes the text of `messageId`; shown with the next SetPos.
    void SetMessage(uint32_t messageId);
    // Lets pending events through first, so a Cancel click already made is seen.
    uint8_t IsCancelled();
    // The Cancel command (button or Escape): the flag only ever goes from 0 to 1.
    void Cancel() { m_cancelled = 1; }
    void Hide();

    uint16_t total() const { return m_total; }
    uint32_t messageId() const { return m_messageId; }
    uint8_t cancelled() const { return m_cancelled; }
    int position() const { return m_position; }
    int rangeLow() const { return m_rangeLow; }
    int rangeHigh() const { return m_rangeHigh; }
    bool visible() const { return m_visible; }
    std::string messageText() const;
    const std::string& countLine() const { return m_countLine; }
    ProgressView* view() const { return m_view.get(); }

private:
    void refresh();

    uint16_t m_total;
    uint32_t m_messageId;
    uint8_t m_cancelled;
    int m_position = 0;
    int m_rangeLow = 0;
    int m_rangeHigh;
    bool m_visible = true;
    std::string m_countLine;
    std::unique_ptr<ProgressView> m_view;
};

// The count line of a position and total: "%5d / %5d : %3d %%" (a total of 0 shows 0 percent).
CORVANE_QUILLON_EXPORT std::string progressCountLine(int position, int total);

}  // namespace quillon
