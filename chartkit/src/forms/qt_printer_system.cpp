// The Qt printer system: QPrinter on the system's printers, or PDF files in the folder that
// CORVANE_PRINT_TO_PDF names (a "printer" named "PDF" with A4 paper at 600 dpi unless page setup
// chose another paper); the clipboard of the widget application.
#include "chartkit/dc_print.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <cstdlib>
#include <filesystem>

namespace chartkit {
namespace {

// This name in SPrinterChoice selects the PDF path in Configure, PrintPicture and SetupDialog;
// other names are looked up as system printers.
constexpr const char* kPdfPrinter = "PDF";
constexpr int kPdfResolution = 600;

// An unset variable and an empty one both give "", which GetDefaultPrinter takes as no PDF
// printing. The environment is read again at each call.
std::string PdfFolder() {
    const char* folder = std::getenv("CORVANE_PRINT_TO_PDF");
    return folder != nullptr ? folder : "";
}

// A file name part that cannot leave the folder.
std::string SafeFilePart(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        // Works byte by byte: "a/b:c" becomes "a_b_c". The unsigned type matters, since as signed
        // values the bytes of UTF-8 letters would be negative, fall below 0x20 and turn into
        // underscores.
        out += (c < 0x20 || c == '/' || c == '\\' || c == ':') ? '_' : static_cast<char>(c);
    }
    // An empty name becomes "_" and ".." becomes "_..", so the result is not a reference to a
    // folder.
    if (out.empty() || out == "." || out == "..") out = "_" + out;
    return out;
}

// Shared by measuring, printing and the setup dialog, so that the paper size reported by
// GetPaperSize belongs to the same settings that PrintPicture uses later.
void Configure(QPrinter& printer, const SPrinterChoice& choice) {
    if (choice.name == kPdfPrinter) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setResolution(kPdfResolution);
        printer.setPageSize(QPageSize(choice.pageSizeId >= 0
                                          ? static_cast<QPageSize::PageSizeId>(choice.pageSizeId)
                                          : QPageSize::A4));
    } else {
        printer.setPrinterName(QString::fromStdString(choice.name));
        // A negative id means that no paper was chosen, and the printer keeps its own default
        // size.
        if (choice.pageSizeId >= 0) {
            printer.setPageSize(QPageSize(static_cast<QPageSize::PageSizeId>(choice.pageSizeId)));
        }
    }
    printer.setPageOrientation(choice.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // Puts the origin at the paper's edge instead of the printable area's. Target rectangles
    // therefore count from the same corner as the paperRect that GetPaperSize measures.
    printer.setFullPage(true);
}

class QtPrinters : public IPrinterSystem {
public:
    bool GetDefaultPrinter(SPrinterChoice& printer) override {
        if (!PdfFolder().empty()) {
            printer = SPrinterChoice{kPdfPrinter, -1, false};
            return true;
        }
        QPrinterInfo info = QPrinterInfo::defaultPrinter();
        // Without a default printer the first available one is taken; the call fails only if the
        // system has none at all.
        if (info.isNull()) {
            const QList<QPrinterInfo> all = QPrinterInfo::availablePrinters();
            if (all.isEmpty()) return false;
            info = all.front();
        }
        printer = SPrinterChoice{info.printerName().toStdString(), -1, false};
        return true;
    }

    DWORD GetPaperSize(const SPrinterChoice& choice, int& width, int& height) override {
        QPrinter printer(QPrinter::HighResolution);
        Configure(printer, choice);
        if (!printer.isValid()) return kPrintNoPrinterContext;
        // The size is in printer dots, after orientation. Portrait A4 at 600 dpi gives about 4960
        // by 7016, and landscape swaps the two.
        QRectF paper = printer.paperRect(QPrinter::DevicePixel);
        if (paper.width() < 1 || paper.height() < 1) return kPrintNoPaperSize;
        width = static_cast<int>(paper.width());
        height = static_cast<int>(paper.height());
        return 0;
    }

    DWORD PrintPicture(const SPrinterChoice& choice, const std::string& document,
                       const QImage& picture, const RECT& target) override {
        QPrinter printer(QPrinter::HighResolution);
        Configure(printer, choice);
        printer.setDocName(QString::fromStdString(document));
        if (choice.name == kPdfPrinter) {
            namespace fs = std::filesystem;
            std::error_code ec;
            fs::path folder = PdfFolder();
            // The error code overload does not throw. If the folder cannot be made, the output
            // file cannot be opened and painter.begin below reports the failure.
            fs::create_directories(folder, ec);
            const std::string base = SafeFilePart(document);
            fs::path path = folder / (base + ".pdf");
            // Existing files are not overwritten: for a document "plan" the names tried are
            // plan.pdf, plan_2.pdf, plan_3.pdf and so on. If exists itself fails it returns false,
            // which ends the loop.
            for (int n = 2; fs::exists(path, ec); ++n) {
                path = folder / (base + "_" + std::to_string(n) + ".pdf");
            }
            printer.setOutputFileName(QString::fromStdString(path.string()));
        }
        QPainter painter;
        // The printer reads its output format, file name and page settings when painting starts,
        // so everything above has to be set before this call.
        if (!painter.begin(&printer)) return kPrintJobNotStarted;
        painter.drawImage(QRect(target.left, target.top, target.right - target.left,
                                target.bottom - target.top),
                          picture);
        // Ended by hand because this finishes the job and tells whether it worked; the painter's
        // destructor would drop that result.
        return painter.end() ? 0 : kPrintStretchFailed;
    }

    bool SetupDialog(SPrinterChoice& choice, QWidget* parent) override {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return false;
        QPrinter printer(QPrinter::HighResolution);
        Configure(printer, choice);
        // The PDF output has no printer to pick, so only paper and orientation are offered and
        // choice.name stays as it is.
        if (choice.name == kPdfPrinter) {
            QPageSetupDialog dialog(&printer, parent);
            if (dialog.exec() != QDialog::Accepted) return false;
        } else {
            QPrintDialog dialog(&printer, parent);
            dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
            dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
            dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
            if (dialog.exec() != QDialog::Accepted) return false;
            choice.name = printer.printerName().toStdString();
        }
        // The choice is written only after the dialog was accepted. On Cancel the caller's
        // settings remain untouched.
        choice.pageSizeId = static_cast<int>(printer.pageLayout().pageSize().id());
        choice.landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
        return true;
    }

    DWORD SetClipboardImage(const QImage& picture) override {
        // The clipboard needs only a QGuiApplication, while the setup dialog above needs the full
        // QApplication.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
            return kPrintClipboardError;
        }
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (clipboard == nullptr) return kPrintClipboardError;
        clipboard->clear();
        clipboard->setImage(picture);
        // setImage returns nothing, so the picture is read back to learn whether the clipboard
        // took it.
        return clipboard->image().isNull() ? kPrintClipboardRefused : 0;
    }
};

}  // namespace

IPrinterSystem& QtPrinterSystem() {
    // Built at the first call and shared by all callers. The class has no fields, so no settings
    // carry over from one call to the next.
    static QtPrinters system;
    return system;
}

}  // namespace chartkit
