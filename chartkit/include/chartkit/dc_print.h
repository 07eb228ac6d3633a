// CDCPrint: prints, previews or copies to the clipboard a picture held in a memory device
// context, keeps the chosen printer between those operations, and makes memory contexts (blank,
// a copy of a widget's client area, a copy of another context). The printer, its setup dialog and
// the clipboard are reached through IPrinterSystem; the Qt one (QtPrinterSystem) prints through
// QPrinter, or to PDF files in the folder CORVANE_PRINT_TO_PDF names.
#pragma once

#include "chartkit/device_context.h"
#include "chartkit/export.h"

#include <memory>
#include <string>

class QImage;
class QWidget;

namespace chartkit {

// Result codes; those from 25222 up are string ids the caller shows.
constexpr DWORD kPrintNoContext = 10000;
constexpr DWORD kPrintBadScaleMode = 10001;
constexpr DWORD kPrintNoClipBox = 10002;
constexpr DWORD kPrintEmptyClipBox = 10003;
constexpr DWORD kPrintNoPrinterContext = 10005;
constexpr DWORD kPrintNoPaperSize = 10006;
constexpr DWORD kPrintPageNotStarted = 10008;
constexpr DWORD kPrintStretchFailed = 10009;
constexpr DWORD kPrintNoCopyContext = 10010;
constexpr DWORD kPrintNoBitmap = 10011;
constexpr DWORD kPrintClipboardRefused = 10014;
constexpr DWORD kPrintDeleteNoHandle = 10018;
constexpr DWORD kPrintNoNewContext = 10019;
constexpr DWORD kPrintEmptyClient = 10020;
constexpr DWORD kPrintCopyFailed = 10021;
constexpr DWORD kPrintRectOutside = 10022;
constexpr DWORD kPrintNoWindow = 10023;
constexpr DWORD kPrintNoSource = 10024;
constexpr DWORD kPrintBadWidth = 10025;
constexpr DWORD kPrintNoPrinter = 25222;
constexpr DWORD kPrintJobNotStarted = 25223;
constexpr DWORD kPrintClipboardError = 25224;
constexpr DWORD kPrintSystemError = 25221;  // "System error(Code : %d)" for codes below 25222

constexpr platform::UINT kDlgPreview = 25057;
constexpr platform::UINT kCtlPreviewPrint = 3164;
constexpr platform::UINT kCtlPreviewSetup = 3165;
constexpr platform::UINT kCtlPreviewClose = 3166;

// Preview states.
constexpr platform::WORD kPreviewClosed = 1;
constexpr platform::WORD kPreviewPrint = 2;
constexpr platform::WORD kPreviewPrinterChanged = 3;
constexpr platform::WORD kPreviewDrawFailed = 4;

constexpr int kScalePrint = 1;
constexpr int kScalePreview = 2;

// A chosen printer: what the setup dialog gives back.
struct SPrinterChoice {
    std::string name;      // the printer's name; "PDF" for the PDF folder
    int pageSizeId = -1;   // QPageSize::PageSizeId, -1 for the printer's own
    bool landscape = false;
};

struct SIZE {
    int32_t cx;
    int32_t cy;
};

class IPrinterSystem {
public:
    virtual ~IPrinterSystem() = default;
    // The system's default printer; false when it has none.
    virtual bool GetDefaultPrinter(SPrinterChoice& printer) = 0;
    // The paper size in the printer's device units: 0, kPrintNoPrinterContext or
    // kPrintNoPaperSize.
    virtual DWORD GetPaperSize(const SPrinterChoice& printer, int& width, int& height) = 0;
    // Prints `picture` stretched onto `target` (paper coordinates) on one page of a document
    // named `document`: 0, kPrintJobNotStarted, kPrintPageNotStarted or kPrintStretchFailed.
    virtual DWORD PrintPicture(const SPrinterChoice& printer, const std::string& document,
                               const QImage& picture, const RECT& target) = 0;
    // The printer setup dialog starting with `printer`: true with the user's choice in it.
    virtual bool SetupDialog(SPrinterChoice& printer, QWidget* parent) = 0;
    // 0, kPrintClipboardError or kPrintClipboardRefused.
    virtual DWORD SetClipboardImage(const QImage& picture) = 0;
};

// The Qt printer system of the process.
CORVANE_CHARTKIT_EXPORT IPrinterSystem& QtPrinterSystem();

// The printable size and the picture size for a paper and a source rectangle (ChangeScale):
// factor 1 for printing, 1/5 for the preview; integer arithmetic, fractions cut.
struct SPrintScale {
    int printableWidth = 0, printableHeight = 0;
    int paperWidth = 0, paperHeight = 0;  // scaled
    int pictureWidth = 0, pictureHeight = 0;
};
CORVANE_CHARTKIT_EXPORT DWORD ChangeScale(int mode, int paperWidth, int paperHeight,
                                          const RECT& source, SPrintScale& out);
// The page rectangle of the preview: the largest of the paper's proportions that fits `panel`
// with 5 pixels of margin, centred.
CORVANE_CHARTKIT_EXPORT RECT PreviewPageRect(const RECT& panel, int paperWidth, int paperHeight);

class PreviewWindow;

class CORVANE_CHARTKIT_EXPORT CDCPrint {
public:
    // `system` null: QtPrinterSystem(). The system must outlive the object.
    explicit CDCPrint(QWidget* parent, IPrinterSystem* system = nullptr);
    ~CDCPrint();
    CDCPrint(const CDCPrint&) = delete;
    CDCPrint& operator=(const CDCPrint&) = delete;

    // A new context with a white picture of `size` (the window's client size when null); the
    // caller frees it with PrintDCDelete. Null on failure (10023, 10025, 10019, 10020).
    CDC* SizeDCCreate(QWidget* window, const SIZE* size);
    // A copy of the window's client area or of `rect` of it; null on failure (10023, 10019,
    // 10020, 10022, 10021).
    CDC* WndCopyDCCreate(QWidget* window, const RECT* rect);
    // A copy of the source's pixels up to its clip box's right and bottom; null on failure
    // (10024, 10019, 10002, 10003, 10021).
    CDC* DCCopyDCCreate(CDC* source);
    DWORD PrintDCDelete(CDC* dc);

    DWORD DCPrintOut(CDC* source, const char* document);
    DWORD DCPrintPreview(CDC* source, const char* document);
    DWORD DCPrintSetting();
    DWORD DCPrintClipboard(CDC* source);
    DWORD GetLastError() const { return m_lastError; }

    // The chosen printer, null until page setup chose one.
    const SPrinterChoice* GetChosenPrinter() const { return m_chosen.get(); }
    platform::WORD GetPreviewState() const { return m_state; }
    int GetPaperWidth() const { return m_paperWidth; }
    int GetPaperHeight() const { return m_paperHeight; }
    // The preview picture while a preview runs.
    const QImage* GetPreviewPicture() const { return m_preview.get(); }

private:
    friend class PreviewWindow;
    DWORD fail(DWORD code);
    DWORD accessPrinter(SPrinterChoice& printer);
    DWORD sourceArea(CDC* source, RECT& area);
    DWORD copyArea(CDC* source, const RECT& area, QImage& out);
    DWORD showPreview(CDC* source);

    DWORD m_lastError = 0;
    platform::WORD m_state = kPreviewClosed;
    int m_paperWidth = 0;
    int m_paperHeight = 0;
    std::unique_ptr<QImage> m_preview;
    std::unique_ptr<SPrinterChoice> m_chosen;
    QWidget* m_parent;
    IPrinterSystem* m_system;
};

}  // namespace chartkit
