// The monitor's Qt form against TOLLAN.EXE and the node program, offscreen: values that change,
// the command line typed and entered, the radio buttons, Polling Time, Input Data with its "1"
// button and Address Hold, the write right, a node that goes away and comes back, a controller
// symbol, shrinking the window, the server's end, and screenshots in both languages.
#include "plant_fixture.h"

#include "watchpane/input_data_dlg.h"
#include "watchpane/polling_time_dlg.h"
#include "watchpane/value_formats.h"
#include "watchpane/watch_pane_texts.h"

#include "tolapi/error_texts.h"
#include "tolapi/master_image.h"

#include "platform/message_box_recorder.h"
#include "platform/window.h"
#include "platform_qt_widgets/widget_windows.h"

#include "testing_qt/offscreen_widgets.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstring>

using namespace watchpane;
using namespace watchpane_test;

namespace {

// Works the real form as a user would, with mouse and key events on controls found by id, while
// the fixture's server and node programs answer its reads. Results are checked in what the
// CWatchPane holds, in what the form painted and, for writes, in the word read back from the node.
// Answers arrive through the event loop, so tests use waitFor before they look at values. A modal
// dialog blocks the click that opens it, so its handler must be installed before that click.
template <typename W>
W* control(QWidget* form, int id) {
    // Controls carry their decimal id as object name. A missing one is reported with EXPECT, since
    // ASSERT cannot be used in a function that returns a value, so callers may get null.
    W* found = form->findChild<W*>(QString::number(id));
    EXPECT_NE(found, nullptr) << "control " << id;
    return found;
}

// Clicks near the left edge because Qt's radio buttons and check boxes react only over their
// indicator and text; the centre of a wide one could miss.
void click(QWidget* form, int id) {
    auto* button = control<QAbstractButton>(form, id);
    if (button != nullptr)
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// The first key replaces the selected text, and real key events pass through the field's input
// handling as typing does. An empty text sends no key and leaves the old content.
void retype(QWidget* form, int id, const QString& text) {
    auto* edit = control<QLineEdit>(form, id);
    if (edit == nullptr) return;
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// repaint() paints at once, so the lines searched show the pane's present state and not that of an
// earlier paint. The match is on part of a line.
bool painted(PaneForm* form, const QString& text) {
    form->repaint();
    for (const QString& line : form->PaintedLines())
        if (line.contains(text)) return true;
    return false;
}

// Counts the modal windows that open while it lives and rejects each.
class ModalWatch {
public:
    // The timer also fires in the nested event loop of a modal dialog. That is how a dialog opened
    // by a blocking double click gets rejected, so an unwanted one fails the test instead of
    // hanging it. Rejecting hides the dialog, so the next tick does not count it again.
    ModalWatch() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ++opened;
                d->reject();
            }
        });
        m_timer.start(5);
    }
    int opened = 0;

private:
    // Destroying the timer ends its connection, so the lambda cannot run with a dead this.
    QTimer m_timer;
};

class PaneFormTest : public PlantTest {};

TEST_F(PaneFormTest, AMonitorOnACounterShowsItsValuesChange) {
    CWatchPane* pane = openMonitor("PRESS1!D100", tolapi::AppKindUnsigned16);
    ASSERT_NE(pane, nullptr);
    PaneForm* form = formOf(pane);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), "Device Monitor");
    EXPECT_EQ(form->parentWidget(), m_ownerWidget.get()) << "the owner's widget parents it";
    EXPECT_EQ(platform::qt::widgetOfWindow(form->Handle()), form);
    // The status becomes kStatusWord only when an answer is stored, so the first value below is
    // one that was read and not the array's initial content.
    ASSERT_TRUE(waitFor([&] { return pane->Status(0) == kStatusWord; }));
    const uint16_t first = pane->WordValue(0);
    ASSERT_TRUE(waitFor([&] { return pane->WordValue(0) != first; })) << "the counter moves";
    // No events are handled between reading the value and repainting, so a new answer cannot slip
    // in and make the two differ.
    EXPECT_TRUE(painted(form, QString::number(pane->WordValue(0))));
    EXPECT_TRUE(waitFor([&] { return painted(form, "Polling Time / "); }));
    // One button of the size row and one of the format row follow the kind the monitor was opened
    // with.
    EXPECT_TRUE(control<QRadioButton>(form, 9844)->isChecked());
    EXPECT_TRUE(control<QRadioButton>(form, 9851)->isChecked());
    closeMonitor(pane);
    ASSERT_EQ(m_ownerMessages.size(), 1u);
    EXPECT_EQ(m_ownerMessages[0].message, WM_MONITOR_CLOSED);
}

TEST_F(PaneFormTest, TypingACommandLineAndEnterAndTheRadioButtons) {
    const uint16_t value = 4660;
    ASSERT_EQ(write("D20", &value, 1, tolapi::AppKindUnsigned16), 0);
    CWatchPane* pane = openMonitor("PRESS1!D100", tolapi::AppKindUnsigned16);
    ASSERT_NE(pane, nullptr);
    PaneForm* form = formOf(pane);
    retype(form, kIdCmdEdit, "PRESS1!D20");
    QTest::keyClick(control<QLineEdit>(form, kIdCmdEdit), Qt::Key_Return);
    EXPECT_EQ(pane->CmdText(), "PRESS1!D20");
    // The status alone could still come from D100, which is also read as words; the value shows
    // that the new command line is being polled.
    ASSERT_TRUE(waitFor([&] { return pane->Status(0) == kStatusWord && pane->WordValue(0) == 4660; }));

    auto* formatRow = control<QRadioButton>(form, 9852);
    EXPECT_TRUE(formatRow->isVisible());
    click(form, 9852);  // HEX
    EXPECT_EQ(pane->ShownKind(), tolapi::AppKindHex16);
    ASSERT_TRUE(waitFor([&] { return painted(form, "1234"); })) << "4660 as HEX";
    click(form, 9847);  // Double hides the format row
    EXPECT_EQ(pane->ShownKind(), tolapi::AppKindDouble);
    EXPECT_FALSE(formatRow->isVisible());
    EXPECT_TRUE(control<QRadioButton>(form, 9850)->isChecked()) << "Double goes with Signed";
    click(form, 9845);  // 32 Bit shows it again
    EXPECT_TRUE(formatRow->isVisible());
    // HEX was chosen before Double, but Double moved the format to Signed, so going back to a
    // 32-bit size gives Signed32 and not the earlier HEX.
    EXPECT_EQ(pane->ShownKind(), tolapi::AppKindSigned32);
    closeMonitor(pane);
}

TEST_F(PaneFormTest, PollingTimeDialogChangesTheCycleAndRefusesSixteenPlaces) {
    CWatchPane* pane = openMonitor("PRESS1!D100", tolapi::AppKindDouble, 100);
    ASSERT_NE(pane, nullptr);
    PaneForm* form = formOf(pane);
    platform::MessageBoxRecorder boxes;
    bool seen = false;
    // Installed first because the click on the Polling Time button does not return until the
    // dialog has ended.
    testing_support::onNextModal([&](QWidget* w) {
        seen = true;
        EXPECT_EQ(w->objectName(), "135");
        EXPECT_EQ(control<QLineEdit>(w, kIdPollingEdit)->text(), "100");
        EXPECT_EQ(control<QLineEdit>(w, kIdDecimalPlacesEdit)->text(), "5");
        retype(w, kIdIntegerPlacesEdit, "16");
        // The refusal's message goes to the recorder, and the dialog stays open for the corrected
        // values. Only this first OK adds a box, hence the count of one below.
        click(w, platform::IDOK);
        EXPECT_TRUE(w->isVisible()) << "16 integer places are refused";
        retype(w, kIdIntegerPlacesEdit, "4");
        retype(w, kIdDecimalPlacesEdit, "2");
        retype(w, kIdPollingEdit, "300");
        click(w, platform::IDOK);
    });
    click(form, kIdPollingButton);
    EXPECT_TRUE(seen);
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(pane->PollingTime(), 300u);
    EXPECT_EQ(pane->IntegerPlaces(), 4);
    // Two decimal places were typed; the pane keeps them plus one.
    EXPECT_EQ(pane->DecimalPlacesPlusOne(), 3);
    // The last cycle time is the tick distance between two cycle starts. If reading takes 20 ms,
    // the timer is set to 280 and the cycle comes to about 300. The limit of 290 leaves room for
    // timer jitter, while the old cycle of 100 would stay well below it.
    EXPECT_TRUE(waitFor([&] { return pane->LastCycleTime() >= 290; }));
    closeMonitor(pane);
}

TEST_F(PaneFormTest, TheOneButtonOnABitWritesItAndOpensTheNextBit) {
    const uint16_t off = 0;
    // The bit is cleared first, so that the 1 read back later must come from the button.
    ASSERT_EQ(write("M20", &off, 1, tolapi::AppKindBit), 0);
    CWatchPane* pane = openMonitor("PRESS1!M20", tolapi::AppKindBit);
    ASSERT_NE(pane, nullptr);
    PaneForm* form = formOf(pane);
    ASSERT_TRUE(waitFor([&] { return pane->Status(1) == kStatusBit; }));
    std::string next;
    // The expected title is built by the same naming call the command line offers, one device
    // after the first.
    ASSERT_EQ(pane->CmdLine()->MakeNextDeviceName(next, 1, 1), 0);
    QPoint cell;
    ASSERT_TRUE(form->CellCentre(0, cell));
    std::vector<QString> titles;
    testing_support::onNextModal([&](QWidget* w) {
        titles.push_back(w->windowTitle());
        EXPECT_EQ(w->objectName(), "137");
        click(w, kIdOneButton);  // written, the dialog ends and the next one opens
        EXPECT_FALSE(w->isVisible());
        // Set while the first dialog's handler is still running, and so before the double click
        // can go on to open the second dialog. It refers only to titles, which outlives both
        // dialogs.
        testing_support::onNextModal([&](QWidget* second) {
            titles.push_back(second->windowTitle());
            click(second, platform::IDCANCEL);
        });
    });
    // Returns after both dialogs have ended, so the titles are complete on the next line.
    QTest::mouseDClick(form, Qt::LeftButton, {}, cell);
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[1].toStdString(), next) << "the next bit";
    uint16_t value = 0;
    // Read from the node itself, apart from the pane, whose own value is awaited below because it
    // follows with polling.
    ASSERT_EQ(readWord("M20", value), 0);
    EXPECT_EQ(value, 1) << "the node holds it";
    EXPECT_TRUE(waitFor([&] { return pane->WordValue(0) == 1; }));
    closeMonitor(pane);
}

TEST_F(PaneFormTest, AddressHoldReopensOnTheSameDeviceWithTheLastTextSelected) {
    CWatchPane* pane = openMonitor("PRESS1!D30", tolapi::AppKindSigned16);
    ASSERT_NE(pane, nullptr);
    PaneForm* form = formOf(pane);
    ASSERT_TRUE(waitFor([&] { return pane->Status(0) == kStatusWord; }));
    QPoint cell;
    ASSERT_TRUE(form->CellCentre(0, cell));
    QString firstTitle;
    QPoint firstPlace;
    bool reopened = false;
    testing_support::onNextModal([&](QWidget* w) {
        firstTitle = w->windowTitle();
        auto* hold = control<QCheckBox>(w, kIdAddressHold);
        QTest::mouseClick(hold, Qt::LeftButton, {}, QPoint(6, hold->height() / 2));
        // Moved away from its first place, so that the second dialog can match it only if the
        // position was carried over.
        w->move(w->pos() + QPoint(20, 10));
        firstPlace = w->pos();
        retype(w, kIdValueEdit, "-77");
        click(w, platform::IDOK);
        testing_support::onNextModal([&](QWidget* again) {
            reopened = true;
            EXPECT_EQ(again->windowTitle(), firstTitle);
            auto* edit = control<QLineEdit>(again, kIdValueEdit);
            EXPECT_EQ(edit->text(), "-77");
            // Selected text means that the next value can be typed straight over the last one.
            EXPECT_EQ(edit->selectedText(), "-77");
            EXPECT_TRUE(control<QCheckBox>(again, kIdAddressHold)->isChecked());
            EXPECT_EQ(again->pos(), firstPlace);
            // Address Hold reopens the dialog after OK; Cancel ends the chain although the box is
            // still checked.
            click(again, platform::IDCANCEL);
        });
    });
    QTest::mouseDClick(form, Qt::LeftButton, {}, cell);
    EXPECT_TRUE(reopened);
    uint16_t value = 0;
    ASSERT_EQ(readWord("D30", value), 0);
    // The node holds -77 as the unsigned word 65459, so it is cast back to signed before the
    // comparison.
    EXPECT_EQ(static_cast<int16_t>(value), -77);
    closeMonitor(pane);
}

TEST_F(PaneFormTest, AReadOnlyUserIsRefusedBeforeTheDialog) {
    CWatchPane* pane = openMonitor("PRESS1!D40", tolapi::AppKindUnsigned16);
    ASSERT_NE(pane, nullptr);
    PaneForm* form = formOf(pane);
    ASSERT_TRUE(waitFor([&] { return pane->Status(0) == kStatusWord; }));
    tolapi::CWYRMemImage* image = m_client->GetWyrMaster()->GetImage();
    // The level is changed in the image the client uses, so it is kept here and put back before
    // the message is checked and the monitor closed.
    const platform::DWORD level = image->accessLevel;
    image->accessLevel = 3;  // read only
    platform::MessageBoxRecorder boxes;
    QPoint cell;
    ASSERT_TRUE(form->CellCentre(0, cell));
    {
        ModalWatch modals;
        QTest::mouseDClick(form, Qt::LeftButton, {}, cell);
        // Gives the 5 ms watch several more ticks, to catch a dialog that might open after the
        // double click has returned.
        QTest::qWait(50);
        EXPECT_EQ(modals.opened, 0);
    }
    image->accessLevel = level;
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, tolapi::LoadErrorMessage(tolapi::SystemErrorCode(9369)));
    closeMonitor(pane);
}

TEST_F(PaneFormTest, AControllerSymbolMonitorIgnoresADoubleClickOnItsSecondCell) {
    tolapi::DEVADRSTR d60{};
    // The device text is turned into a code and an address first, because the symbol's Device
    // field below is written from these numbers.
    ASSERT_TRUE(m_client->GetPitcher()->StrToDevAdr("D60", &d60, 16, 3));
    tolapi::CSymbol symbol{};
    symbol.Property = tolapi::AppKindUnsigned16;
    symbol.IPAdr = 0xC0A80A0B;
    std::snprintf(symbol.Name, sizeof symbol.Name, "CTRL");
    // Code and address are each padded to at least four hex digits.
    std::snprintf(symbol.Device, sizeof symbol.Device, "~DEV#%04x%04x", d60.devCode, d60.address);
    ASSERT_EQ(m_client->AddSymbol(&symbol), 0);
    CWatchPane* pane = openMonitor("PRESS1!CTRL", 0, 100, SYMBOL_CONTROLLER);
    ASSERT_NE(pane, nullptr);
    // Without this type the ignored second cell would prove nothing, so the test stops here if the
    // symbol was not recognised.
    ASSERT_EQ(pane->SymbolType(), SYMBOL_CONTROLLER);
    PaneForm* form = formOf(pane);
    // The second cell has been read by now, so a double click on it is not ignored for lack of
    // data.
    ASSERT_TRUE(waitFor([&] { return pane->Status(1) == kStatusWord; }));
    QPoint second;
    ASSERT_TRUE(form->CellCentre(1, second));
    {
        ModalWatch modals;
        QTest::mouseDClick(form, Qt::LeftButton, {}, second);
        QTest::qWait(50);
        EXPECT_EQ(modals.opened, 0);
    }
    QPoint first;
    ASSERT_TRUE(form->CellCentre(0, first));
    {
        ModalWatch modals;
        QTest::mouseDClick(form, Qt::LeftButton, {}, first);
        // No wait is needed here: the double click returns only once the watch has rejected the
        // dialog.
        EXPECT_EQ(modals.opened, 1) << "the first device can be written";
    }
    closeMonitor(pane);
}

TEST_F(PaneFormTest, ANodeThatGoesAwayShowsTheErrorAndItsValuesReturn) {
    CWatchPane* pane = openMonitor("PRESS1!D100", tolapi::AppKindUnsigned16);
    ASSERT_NE(pane, nullptr);
    PaneForm* form = formOf(pane);
    ASSERT_TRUE(waitFor([&] { return pane->Status(0) == kStatusWord; }));
    stopNodes();
    // A device error marks the cells of the chunk and starts a new cycle at once, so polling goes
    // on while the node is away. This is what lets the values return later without any action on
    // the form.
    ASSERT_TRUE(waitFor([&] { return pane->Status(0) == kStatusError; }));
    EXPECT_NE(pane->LastError(), 0u);
    EXPECT_TRUE(painted(form, "####"));
    EXPECT_TRUE(painted(form, "Error : "));
    startNodes();
    // The longer limit leaves time for the node to start and for a read to succeed. The cells are
    // set back to kStatusWord even if the values are unchanged, because DataSet also compares the
    // status codes.
    ASSERT_TRUE(waitFor([&] { return pane->Status(0) == kStatusWord; }, std::chrono::seconds(20)));
    // No wait here: the error is cleared in the same call that stores the answer, before the
    // status changes.
    EXPECT_EQ(pane->LastError(), 0u);
    EXPECT_TRUE(waitFor([&] { return painted(form, "Polling Time / "); }));
    closeMonitor(pane);
}

TEST_F(PaneFormTest, TheScrollBarMovesTheRunAndTheNewDevicesAreRead) {
    CWatchPane* pane = openMonitor("PRESS1!D0", tolapi::AppKindUnsigned16);
    ASSERT_NE(pane, nullptr);
    PaneForm* form = formOf(pane);
    ASSERT_TRUE(waitFor([&] { return pane->Status(0) == kStatusWord; }));
    form->repaint();
    auto* bar = control<QScrollBar>(form, kIdScrollBar);
    ASSERT_GT(bar->maximum(), 0);
    // The number of devices in the visible run, which is also how far one page step must move its
    // start.
    const int page = pane->VisibleEnd() - pane->FirstVisible();
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(pane->FirstVisible(), page);
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    // The run stays full at the end: its start stops one page before the device count.
    EXPECT_EQ(pane->FirstVisible(), pane->GetMaxDeviceCount() - page) << "clamped to the end";
    form->repaint();
    // The bar is compared with ScrollPosition and not with FirstVisible, since the bar counts
    // lines and the pane counts devices.
    EXPECT_EQ(bar->value(), pane->ScrollPosition());
    EXPECT_GE(bar->value(), bar->maximum() - 1) << "the line of the last run's start";
    const int last = pane->GetMaxDeviceCount() - 1;
    // Chunks are read upwards from the start of the run, so a status on the last device shows that
    // polling reached its end.
    ASSERT_TRUE(waitFor([&] { return pane->Status(last) == kStatusWord; }))
        << "the last devices of the run are read";
    std::string label;
    ASSERT_EQ(pane->CmdLine()->MakeNextDeviceName(label, pane->FirstVisible(), 1), 0);
    EXPECT_TRUE(painted(form, QString::fromStdString(label + ":")));
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(pane->FirstVisible(), 0);
    closeMonitor(pane);
}

TEST_F(PaneFormTest, ShrinkingBelowSixLinesHidesTheFormatRow) {
    CWatchPane* pane = openMonitor("PRESS1!D100", tolapi::AppKindHex16);
    ASSERT_NE(pane, nullptr);
    PaneForm* form = formOf(pane);
    const int h = form->Metrics().h;
    auto* hex = control<QRadioButton>(form, 9852);
    auto* bit = control<QRadioButton>(form, 9846);
    auto* flt = control<QRadioButton>(form, 9849);
    EXPECT_TRUE(hex->isVisible());
    // With a line height of 20 this is 168 pixels, the largest height at which the format row is
    // hidden; 169 shows it at the end of the test.
    form->resize(form->width(), 6 * h + 48);
    // Lets pending resize and layout events run before visibility is checked.
    QApplication::processEvents();
    EXPECT_FALSE(hex->isVisible());
    EXPECT_TRUE(flt->isVisible());
    // The limits for the next rows are a line and 4 pixels lower each: with a line height of 20,
    // 144 hides Float and 120 hides Bit.
    form->resize(form->width(), 5 * h + 44);
    QApplication::processEvents();
    EXPECT_FALSE(flt->isVisible());
    EXPECT_TRUE(bit->isVisible());
    form->resize(form->width(), 4 * h + 40);
    QApplication::processEvents();
    EXPECT_FALSE(bit->isVisible());
    // One pixel above the first limit, and reached from a form with its rows hidden, so the rows
    // must also come back and not only go.
    form->resize(form->width(), 6 * h + 49);
    QApplication::processEvents();
    EXPECT_TRUE(hex->isVisible()) << "enlarged, the row is shown again";
    closeMonitor(pane);
}

TEST_F(PaneFormTest, TheServersEndClosesTheMonitorAndTellsTheOwnerItsHandle) {
    CWatchPane* pane = openMonitor("PRESS1!D100", tolapi::AppKindUnsigned16);
    ASSERT_NE(pane, nullptr);
    // Taken now because form and pane are gone once the server has ended; only the number can be
    // compared afterwards.
    const platform::HWND handle = formOf(pane)->Handle();
    ASSERT_NE(handle, 0u);
    ASSERT_TRUE(waitFor([&] { return pane->Status(0) == kStatusWord; }));
    std::string error;
    ASSERT_EQ(m_client->stopServer(std::chrono::seconds(20), error), 0) << error;
    // The pitcher passes the server's end to the pane, which closes itself. From here on the pane
    // pointer must not be used, and the test has no closeMonitor call.
    ASSERT_TRUE(waitFor([&] { return !m_ownerMessages.empty(); }));
    ASSERT_EQ(m_ownerMessages.size(), 1u);
    EXPECT_EQ(m_ownerMessages[0].message, WM_MONITOR_CLOSED);
    // The handle tells an owner with several monitors which one closed.
    EXPECT_EQ(m_ownerMessages[0].wParam, handle);
    EXPECT_FALSE(platform::IsWindow(handle));
}

// Screenshots: the monitor as 16 Bit HEX, String and Double, and both dialogs, in English and
// Japanese.
TEST_F(PaneFormTest, ScreenshotsInBothLanguages) {
    const char text[] = "Line 2 ready; press 1";
    // One less than sizeof leaves out the terminating zero: 21 characters are written.
    ASSERT_EQ(write("D200", text, sizeof(text) - 1, tolapi::AppKindString), 0);
    const double reals[] = {1.5, -273.15, 123456789012.0, 0.00001, 3.14159265};
    ASSERT_EQ(write("D300", reals, 5, tolapi::AppKindDouble), 0);
    for (const char* language : {"en", "ja"}) {
        // Set before any form of this pass is opened; the monitor and its dialogs are created anew
        // for each language.
        setenv("CORVANE_LANGUAGE", language, 1);
        const std::string suffix = std::string("-") + language;
        struct Shot {
            const char* line;
            platform::WORD kind;
            const char* name;
        };
        const Shot shots[] = {{"PRESS1!D100", tolapi::AppKindHex16, "watchpane-monitor-hex"},
                              {"PRESS1!D200", tolapi::AppKindString, "watchpane-monitor-string"},
                              {"PRESS1!D300", tolapi::AppKindDouble, "watchpane-monitor-double"}};
        for (const Shot& shot : shots) {
            CWatchPane* pane = openMonitor(shot.line, shot.kind);
            ASSERT_NE(pane, nullptr);
            PaneForm* form = formOf(pane);
            // Index 4 is the last of the five reals. For the string monitor it is the fifth
            // character, and for words the fifth device.
            ASSERT_TRUE(waitFor([&] { return pane->Status(4) != kStatusNotRead; }));
            QTest::qWait(150);
            EXPECT_FALSE(testing_support::saveScreenshot(*form, shot.name + suffix).empty());
            // The dialogs are captured from the HEX monitor alone, so each language gives one
            // picture of each.
            if (shot.kind == tolapi::AppKindHex16) {
                testing_support::onNextModal([&](QWidget* w) {
                    EXPECT_FALSE(
                        testing_support::saveScreenshot(*w, "watchpane-polling-time" + suffix)
                            .empty());
                    click(w, platform::IDCANCEL);
                });
                click(form, kIdPollingButton);
                QPoint cell;
                ASSERT_TRUE(form->CellCentre(3, cell));
                testing_support::onNextModal([&](QWidget* w) {
                    // Valid as HEX input, but the dialog is cancelled after the picture, so the
                    // device keeps its value.
                    retype(w, kIdValueEdit, "1A2B");
                    EXPECT_FALSE(
                        testing_support::saveScreenshot(*w, "watchpane-input-data" + suffix).empty());
                    click(w, platform::IDCANCEL);
                });
                QTest::mouseDClick(form, Qt::LeftButton, {}, cell);
            }
            closeMonitor(pane);
        }
    }
}

}  // namespace
