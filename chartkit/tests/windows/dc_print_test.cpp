// Window image printing: placement on the paper, the codes of failing sources and windows, the
// preview window with page setup, and the Qt printer system printing to a PDF folder and the
// clipboard.
#include "chartkit/dc_print.h"

#include "testing/system_home.h"
#include "testing_qt/offscreen_widgets.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace chartkit {
namespace {

// Printers by name with their paper; records what was printed and copied.
class FakePrinters : public IPrinterSystem {
public:
    bool GetDefaultPrinter(SPrinterChoice& printer) override {
        if (defaultName.empty()) return false;
        printer = SPrinterChoice{defaultName, -1, false};
        return true;
    }
    // A printer missing from the map stands for one whose context cannot be opened; width and
    // height then stay untouched.
    DWORD GetPaperSize(const SPrinterChoice& printer, int& width, int& height) override {
        auto it = papers.find(printer.name);
        if (it == papers.end()) return kPrintNoPrinterContext;
        width = it->second.first;
        height = it->second.second;
        return 0;
    }
    // Keeps the details of the last print, while prints counts them all, so a test can also show
    // that nothing was printed.
    DWORD PrintPicture(const SPrinterChoice& printer, const std::string& document,
                       const QImage& picture, const RECT& target) override {
        printedOn = printer.name;
        printedDocument = document;
        printedSize = picture.size();
        printedTarget = target;
        ++prints;
        return 0;
    }
    // An empty setupChoice plays a cancelled dialog: the call is counted but the printer stays as
    // it was. Otherwise the name alone changes.
    bool SetupDialog(SPrinterChoice& printer, QWidget*) override {
        ++setups;
        if (setupChoice.empty()) return false;
        printer.name = setupChoice;
        return true;
    }
    DWORD SetClipboardImage(const QImage& picture) override {
        copied = picture;
        return 0;
    }

    std::string defaultName = "Office";
    std::map<std::string, std::pair<int, int>> papers{{"Office", {4800, 6800}},
                                                      {"Wide", {7000, 5000}}};
    std::string setupChoice;
    std::string printedOn, printedDocument;
    QSize printedSize;
    RECT printedTarget{};
    int prints = 0, setups = 0;
    QImage copied;
};

// Makes a context holding a picture filled with one colour. The bitmap object ends with this
// function, so the callers rely on the context keeping the picture. The check is an EXPECT because
// an ASSERT cannot be used in a function that returns a value.
std::unique_ptr<CDC> Picture(int w, int h, QColor colour = Qt::blue) {
    auto dc = std::make_unique<CDC>(32);
    CBitmap bitmap;
    EXPECT_TRUE(CreateDeviceBitmap(&bitmap, dc.get(), w, h));
    bitmap.GetImage()->fill(colour);
    dc->SelectBitmap(bitmap);
    return dc;
}

TEST(ChangeScaleTest, FitsThePictureAndCutsFractions) {
    SPrintScale s;
    ASSERT_EQ(ChangeScale(kScalePrint, 4800, 6800, RECT{0, 0, 900, 636}, s), 0u);
    // Portrait paper loses 400 across and 200 down: 4800 becomes 4400 and 6800 becomes 6600.
    EXPECT_EQ(s.printableWidth, 4400);
    EXPECT_EQ(s.printableHeight, 6600);
    // The smaller ratio decides: 4400 / 900 is about 4.9 and 6600 / 636 about 10.4, so the picture
    // fills the width.
    EXPECT_EQ(s.pictureWidth, 4400);
    EXPECT_EQ(s.pictureHeight, 3109);  // 636 * 4400 / 900 = 3109.33
    // Landscape paper, a tall picture takes the printable height.
    ASSERT_EQ(ChangeScale(kScalePrint, 7000, 5000, RECT{0, 0, 100, 400}, s), 0u);
    // Landscape paper loses more, 600 across and 400 down.
    EXPECT_EQ(s.printableWidth, 6400);
    EXPECT_EQ(s.printableHeight, 4600);
    // Here 4600 / 400 = 11.5 is less than 6400 / 100 = 64, so the height decides and the width is
    // 100 * 11.5 = 1150.
    EXPECT_EQ(s.pictureHeight, 4600);
    EXPECT_EQ(s.pictureWidth, 1150);
    // The preview's fifth: 4803 x 6803 -> 880 x 1320 printable (cut), 960 x 1360 paper.
    ASSERT_EQ(ChangeScale(kScalePreview, 4803, 6803, RECT{0, 0, 900, 636}, s), 0u);
    // 4803 - 400 = 4403, and a fifth of it is 880.6, cut to 880.
    EXPECT_EQ(s.printableWidth, 880);
    // The whole paper is cut the same way: 960.6 gives 960 and 1360.6 gives 1360.
    EXPECT_EQ(s.paperWidth, 960);
    EXPECT_EQ(s.paperHeight, 1360);
    EXPECT_EQ(ChangeScale(3, 4800, 6800, RECT{0, 0, 9, 6}, s), kPrintBadScaleMode);
}

TEST(DCPrintTest, PrintsA900By636PictureOnPortraitPaper) {
    FakePrinters printers;
    CDCPrint print(nullptr, &printers);
    auto source = Picture(900, 636);
    // Without a document name the job gets the default one checked below.
    ASSERT_EQ(print.DCPrintOut(source.get(), nullptr), 0u);
    EXPECT_EQ(printers.printedDocument, "TallyScope");
    EXPECT_EQ(printers.printedSize, QSize(900, 636));
    // The picture fills the printable width, so it runs from 200 to 200 + 4400 = 4600.
    EXPECT_EQ(printers.printedTarget.left, 200);
    EXPECT_EQ(printers.printedTarget.right, 4600);
    // The free height of the printable area is halved and cut: 3491 / 2 = 1745.
    EXPECT_EQ(printers.printedTarget.top, (6600 - 3109) / 2);
    EXPECT_EQ(printers.printedTarget.bottom - printers.printedTarget.top, 3109);
}

TEST(DCPrintTest, EmptyClipBoxNoPrinterAndMissingSourceGiveTheirCodes) {
    FakePrinters printers;
    CDCPrint print(nullptr, &printers);
    auto source = Picture(50, 40);
    // Left equals right, so the box is empty although it is 20 high; one side of zero length is
    // enough.
    RECT empty{10, 10, 10, 30};
    source->SetClipRect(&empty);
    EXPECT_EQ(print.DCPrintOut(source.get(), "x"), kPrintEmptyClipBox);
    EXPECT_EQ(print.DCPrintPreview(source.get(), "x"), kPrintEmptyClipBox);
    EXPECT_EQ(print.DCPrintClipboard(source.get()), kPrintEmptyClipBox);
    EXPECT_EQ(print.GetLastError(), kPrintEmptyClipBox);
    EXPECT_EQ(printers.prints, 0);
    EXPECT_TRUE(printers.copied.isNull());

    // A context that never got a picture has no clip box at all, which has a different code from
    // an empty one.
    CDC noPicture;
    EXPECT_EQ(print.DCPrintOut(&noPicture, "x"), kPrintNoClipBox);
    EXPECT_EQ(print.DCPrintOut(nullptr, "x"), kPrintNoContext);

    printers.defaultName.clear();
    // A new source is needed, since the empty clip box of the first would give its own code and
    // hide the missing printer.
    auto whole = Picture(50, 40);
    EXPECT_EQ(print.DCPrintOut(whole.get(), "x"), kPrintNoPrinter);
    EXPECT_EQ(print.DCPrintSetting(), kPrintNoPrinter);
    EXPECT_EQ(printers.prints, 0);
    // A successful operation keeps the last error.
    EXPECT_EQ(print.DCPrintClipboard(whole.get()), 0u);
    EXPECT_EQ(printers.copied.size(), QSize(50, 40));
    EXPECT_EQ(print.GetLastError(), kPrintNoPrinter);
}

TEST(DCPrintTest, ContextsOfWindowsAndSizes) {
    // Qt needs the application object before the first QWidget is made.
    testing_support::offscreenApplication();
    FakePrinters printers;
    CDCPrint print(nullptr, &printers);
    QWidget window;
    window.resize(120, 80);
    // Without this the window would not be sure to paint its palette colour, and the red pixel
    // checked below depends on it.
    window.setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::red);
    window.setPalette(palette);

    EXPECT_EQ(print.SizeDCCreate(nullptr, nullptr), nullptr);
    EXPECT_EQ(print.GetLastError(), kPrintNoWindow);
    // A width of zero is refused even though the height is valid.
    SIZE zero{0, 10};
    EXPECT_EQ(print.SizeDCCreate(&window, &zero), nullptr);
    EXPECT_EQ(print.GetLastError(), kPrintBadWidth);
    // Larger than the 120 x 80 window on purpose: a given size replaces that of the window.
    SIZE size{300, 500};
    CDC* blank = print.SizeDCCreate(&window, &size);
    ASSERT_NE(blank, nullptr);
    ASSERT_EQ(blank->GetImage()->size(), QSize(300, 500));
    // The scan stops at the first pixel that is not white, so a fault gives one failure and not up
    // to 150000.
    bool allWhite = true;
    for (int y = 0; y < 500 && allWhite; ++y) {
        for (int x = 0; x < 300 && allWhite; ++x) {
            allWhite = blank->GetImage()->pixel(x, y) == qRgb(255, 255, 255);
        }
    }
    EXPECT_TRUE(allWhite);
    // The contexts come back as raw pointers, and the test hands each one back through
    // PrintDCDelete.
    EXPECT_EQ(print.PrintDCDelete(blank), 0u);

    // One pixel past the window's width of 120 is refused; the next rectangle ends exactly on the
    // edge and is accepted.
    RECT past{0, 0, 121, 80};
    EXPECT_EQ(print.WndCopyDCCreate(&window, &past), nullptr);
    EXPECT_EQ(print.GetLastError(), kPrintRectOutside);
    RECT part{20, 10, 120, 80};
    CDC* copy = print.WndCopyDCCreate(&window, &part);
    ASSERT_NE(copy, nullptr);
    // 120 - 20 = 100 wide and 80 - 10 = 70 high.
    EXPECT_EQ(copy->GetImage()->size(), QSize(100, 70));
    EXPECT_EQ(QColor(copy->GetImage()->pixel(50, 30)), QColor(Qt::red));

    // A copy of a context keeps the coordinates of its clip box.
    RECT clip{10, 5, 40, 30};
    copy->SetClipRect(&clip);
    CDC* second = print.DCCopyDCCreate(copy);
    ASSERT_NE(second, nullptr);
    // The copy reaches from the origin to the clip box's right and bottom, so it is 40 x 30 and
    // not the box's own 30 x 25.
    EXPECT_EQ(second->GetImage()->size(), QSize(40, 30));
    EXPECT_EQ(QColor(second->GetImage()->pixel(20, 20)), QColor(Qt::red));
    // This point lies left of and above the clip box, where nothing was copied and the white
    // ground remains.
    EXPECT_EQ(QColor(second->GetImage()->pixel(2, 2)), QColor(Qt::white));
    EXPECT_EQ(print.PrintDCDelete(second), 0u);
    EXPECT_EQ(print.PrintDCDelete(copy), 0u);
    EXPECT_EQ(print.DCCopyDCCreate(nullptr), nullptr);
    EXPECT_EQ(print.GetLastError(), kPrintNoSource);
    EXPECT_EQ(print.PrintDCDelete(nullptr), kPrintNoContext);
    // A context with no bitmap selected gets a code of its own, distinct from that of a null
    // pointer.
    EXPECT_EQ(print.PrintDCDelete(new CDC(32)), kPrintDeleteNoHandle);

    QWidget empty;
    empty.resize(0, 0);
    // With no size given the window's own is used, and that is 0 x 0 here.
    EXPECT_EQ(print.SizeDCCreate(&empty, nullptr), nullptr);
    EXPECT_EQ(print.GetLastError(), kPrintEmptyClient);
}

TEST(DCPrintPreviewTest, PageSetupReopensWithTheNewPaperAndCloseGivesZero) {
    testing_support::offscreenApplication();
    for (const char* language : {"en", "ja"}) {
        setenv("CORVANE_LANGUAGE", language, 1);
        FakePrinters printers;
        printers.setupChoice = "Wide";
        CDCPrint print(nullptr, &printers);
        auto source = Picture(900, 636, Qt::darkGreen);
        QSize firstPicture, secondPicture;
        // One call of DCPrintPreview covers both windows. The sizes are copied out while each
        // window is open and compared after the call.
        testing_support::onNextModal([&](QWidget* window) {
            firstPicture = print.GetPreviewPicture()->size();
            EXPECT_FALSE(testing_support::saveScreenshot(
                             *window, std::string("chartkit-print-preview-") + language)
                             .empty());
            // The handler for the second window must be in place before page setup is pressed,
            // because that click leads to the reopening.
            testing_support::onNextModal([&](QWidget* again) {
                secondPicture = print.GetPreviewPicture()->size();
                again->findChild<QPushButton*>("3166")->click();
            });
            window->findChild<QPushButton*>("3165")->click();
        });
        EXPECT_EQ(print.DCPrintPreview(source.get(), "Doc"), 0u);
        // A fifth of the Office paper: 4800 / 5 by 6800 / 5.
        EXPECT_EQ(firstPicture, QSize(960, 1360));
        // A fifth of the Wide paper, 7000 x 5000, so the new choice reached the picture.
        EXPECT_EQ(secondPicture, QSize(1400, 1000));
        EXPECT_EQ(printers.setups, 1);
        ASSERT_NE(print.GetChosenPrinter(), nullptr);
        EXPECT_EQ(print.GetChosenPrinter()->name, "Wide");
        // Both page setup and closing leave the printer unused.
        EXPECT_EQ(printers.prints, 0);

        // Print from the preview prints on the chosen printer.
        testing_support::onNextModal(
            [](QWidget* window) { window->findChild<QPushButton*>("3164")->click(); });
        EXPECT_EQ(print.DCPrintPreview(source.get(), "Doc"), 0u);
        EXPECT_EQ(printers.prints, 1);
        // The choice outlives the preview it was made in: the default printer is still Office, yet
        // this second call prints on Wide.
        EXPECT_EQ(printers.printedOn, "Wide");
        EXPECT_EQ(printers.printedDocument, "Doc");
    }
    unsetenv("CORVANE_LANGUAGE");
}

TEST(PreviewPageRectTest, KeepsThePaperProportionsCentredWithAMargin) {
    // The area is 500 x 540; taking 5 from the top and bottom leaves the 530.
    RECT page = PreviewPageRect(RECT{10, 50, 510, 590}, 960, 1360);
    // 530 high inside the margin: width 530 * 960 / 1360 = 374.
    EXPECT_EQ(page.bottom - page.top, 530);
    EXPECT_EQ(page.right - page.left, 374);
    // The 126 left over across is split into 63 on each side, so the page starts at 73.
    EXPECT_EQ(page.left, 10 + (500 - 374) / 2);
    EXPECT_EQ(page.top, 55);
}

class QtPrinterSystemTest : public testing_support::SystemHomeTest {};

TEST_F(QtPrinterSystemTest, PrintsToThePdfFolderAndCopiesToTheClipboard) {
    testing_support::offscreenApplication();
    const std::filesystem::path folder = home() / "pdf";
    setenv("CORVANE_PRINT_TO_PDF", folder.c_str(), 1);
    CDCPrint print(nullptr);
    auto source = Picture(200, 100, Qt::magenta);
    // The slash may not act as a folder separator in the file name, so it is expected as an
    // underscore.
    EXPECT_EQ(print.DCPrintOut(source.get(), "Line/1"), 0u);
    // Removed before the first assertion that can leave the test, so the setting cannot stay
    // behind for other tests.
    unsetenv("CORVANE_PRINT_TO_PDF");
    const std::filesystem::path pdf = folder / "Line_1.pdf";
    ASSERT_TRUE(std::filesystem::exists(pdf));
    std::ifstream in(pdf, std::ios::binary);
    // Four bytes are read into five zeroed ones, so the text always ends in a null.
    char head[5] = {};
    in.read(head, 4);
    EXPECT_EQ(std::string(head), "%PDF");
    // A4 at 600 dpi (210 x 297 mm = 4961 x 7016 pixels; Qt rounds through points).
    EXPECT_NEAR(print.GetPaperWidth(), 4961, 5);
    EXPECT_NEAR(print.GetPaperHeight(), 7016, 5);

    EXPECT_EQ(print.DCPrintClipboard(source.get()), 0u);
    // Read back through Qt itself and not through the class under test, which shows that the
    // picture reached the application's clipboard.
    QImage clip = QGuiApplication::clipboard()->image();
    EXPECT_EQ(clip.size(), QSize(200, 100));
    EXPECT_EQ(QColor(clip.pixel(10, 10)), QColor(Qt::magenta));
}

}  // namespace
}  // namespace chartkit
