// The viewer control: its members, its window and its polling.
#include "snapframe/snap_viewer.h"

#include "fastchart/snap_members.h"

#include "chartkit/chart_kit.h"
#include "chartkit/device_context.h"
#include "chartkit/object_keys.h"
#include "toleasy/toleasy.h"

#include <QFont>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <sstream>

namespace outside::snapframe {

using automation::Call;
using automation::HRESULT;
using automation::S_OK;

namespace {

// Implements a control that clients drive by member name, which memberTable maps to handlers.
// SnapViewer loads a folder's screens, gives out a handle, opens a window and starts a timer; the
// handlers that act on a running viewer first test that handle with checkHandle. The timer runs
// DrawCycle, which reads the current screen's devices into m_values, and PaintScreen draws them
// into the window or a caller's image. m_values runs parallel to the current screen's items, and
// m_screenGeneration tells a waiting read that its screen is gone. A registry shared by the
// controls, behind a lock, keeps the handle counter and the records for tests.
constexpr uint16_t kWordKind = 2;  // a 16-bit word, shown as an unsigned decimal
// Pixels added to the width of a start that the "wrongsize" cue picks.
constexpr int kWrongSizeExtra = 16;
constexpr const char* kUnreadValue = " ####";

// State shared by the controls of the process; lock guards every other field. live holds plain
// pointers, which each control enters in its constructor and removes in its destructor.
struct Registry {
    std::mutex lock;
    std::vector<SnapFrameControl*> live;
    std::vector<std::string> titlesAtStart;
    std::vector<std::string> lastCalls;
    int starts = 0;
    int wrongSizeUsed = 0;
    int32_t nextHandle = 1;
};

// The table is never deleted, so a control destroyed while the process shuts down still finds a
// valid lock.
Registry& registry() {
    static Registry* table = new Registry;
    return *table;
}

// The cue words of the environment.
std::vector<std::string> cueWords() {
    std::vector<std::string> words;
    const char* cue = std::getenv(kCueVariable);
    if (cue == nullptr) return words;
    std::stringstream in(cue);
    std::string word;
    // Words are split at commas and not trimmed; empty ones are dropped, so "fail,,nowindow" gives
    // two words.
    while (std::getline(in, word, ',')) {
        if (!word.empty()) words.push_back(word);
    }
    return words;
}

// Matches whole words only: "wrongsize=2" does not count as the cue "wrongsize"; cueValue reads
// that form.
bool hasCue(const std::string& name) {
    const auto words = cueWords();
    return std::find(words.begin(), words.end(), name) != words.end();
}

// Gives the part after "name=" of the first match, so "missing=Move" yields "Move". An absent cue
// and an empty value look the same.
std::string cueValue(const std::string& name) {
    for (const std::string& word : cueWords()) {
        if (word.rfind(name + "=", 0) == 0) return word.substr(name.size() + 1);
    }
    return {};
}

}  // namespace

// The viewer's top-level window: paints the control's current screen and reports clicks.
class ViewerWindow : public QWidget {
public:
    explicit ViewerWindow(SnapFrameControl& control) : m_control(control) {
        // SnapViewer finds viewer windows among the top-level widgets by this property.
        setProperty(kWindowClassProperty, kWindowClass);
        // Closing the window must not delete it: the control deletes it in endViewer or in its
        // destructor.
        setAttribute(Qt::WA_DeleteOnClose, false);
        setAutoFillBackground(true);
        QPalette colours = palette();
        colours.setColor(QPalette::Window, QColor(16, 24, 48));
        setPalette(colours);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        m_control.PaintScreen(painter);
    }
    void mousePressEvent(QMouseEvent*) override { m_control.SetClickState(true); }
    void mouseReleaseEvent(QMouseEvent*) override { m_control.SetClickState(false); }

private:
    SnapFrameControl& m_control;
};

const std::vector<std::string>& SnapFrameControl::InterfaceNames() {
    static const std::vector<std::string> names(fastchart::kSnapMemberNames.begin(),
                                                fastchart::kSnapMemberNames.end());
    return names;
}

// Built once and shared by the controls. The order of the SnapViewer names is the order in which
// snapViewer reads its arguments by position, so the two must change together. Members bound to
// idle are accepted and have no effect.
const automation::MemberTable<SnapFrameControl>& SnapFrameControl::memberTable() {
    using C = SnapFrameControl;
    static const auto table =
        automation::MemberTable<C>(kProgId)
            .method("wait", {"?a", "?b"}, &C::idle)
            .method("SnapViewer",
                    {"folder", "xSize", "ySize", "defNode", "plcType", "baseScr", "quality",
                     "globalWin", "globalWinAsync", "winSetupMode", "winDispType", "winPosX",
                     "winPosY", "windowNo", "screenTreeChange", "errorRecovery", "multMachine",
                     "extChar", "colorSetting", "scanTime", "defTableNo", "indexStrAttrib",
                     "tableNoSymbol", "sync", "encode", "screenDispType", "qTagMode",
                     "trendMode", "title", "framework", "versionFlag"},
                    &C::snapViewer)
            .method("hashCode", {}, &C::idle)
            .method("EndViewer", {}, &C::endViewer)
            .method("GetDialogWidth", {"?h"}, &C::dialogWidth)
            .method("toString", {}, &C::idle)
            .method("equals", {"?other"}, &C::idle)
            .method("notify", {}, &C::idle)
            .method("getClass", {}, &C::idle)
            .method("RenameDialogTitle", {"h", "title"}, &C::renameDialogTitle)
            .method("notifyAll", {}, &C::idle)
            .method("ShowDialog", {"?h", "?show"}, &C::idle)
            .method("GetDialogHeight", {"?h"}, &C::dialogHeight)
            .method("Move", {"h", "x", "y"}, &C::move)
            .method("SetSynchronousMode", {"h", "mode"}, &C::setSynchronousMode)
            .method("SetMultiLanguageSynchronousMode", {"h"}, &C::setMLSync)
            .method("GetScreenNo", {"h"}, &C::getScreenNo)
            .method("ChangePreviousScreen", {"h"}, &C::changePrevious)
            .method("ChangeNextScreen", {"h"}, &C::changeNext)
            .method("SetMultiLanguageAsynchronousMode", {"h"}, &C::setMLAsync)
            .method("IsMultiLanguageSynchronousMode", {"h"}, &C::isMLSync)
            .method("ChangeScreen", {"h", "screen"}, &C::changeScreen)
            .method("RegistScreenDevice", {"h"}, &C::registScreenDevice)
            .method("GetSynchronousMode", {"h"}, &C::getSynchronousMode)
            .method("SetMultiLanguageTableNo", {"h", "table"}, &C::setMLTable)
            .method("GetMultiLanguageTableNo", {"h"}, &C::getMLTable)
            .method("SetTimeBarHandle", {"h", "a", "b"}, &C::setTimeBarHandle)
            .method("SetAppletPixels", {"h", "dc"}, &C::setAppletPixels)
            .method("GetChangeScreenCounter", {"h"}, &C::getChangeCounter)
            .method("IsPolling", {"h"}, &C::isPolling)
            .method("StopPolling", {"h"}, &C::stopPolling)
            .method("StartPolling", {"h"}, &C::startPolling)
            .method("CheckScreenDevice", {"h"}, &C::checkScreenDevice)
            .method("IsScreenDeviceRegisted", {"h"}, &C::isScreenDeviceRegisted)
            .method("IsClickState", {"h"}, &C::isClickState)
            .method("IsDrawingStop", {"h"}, &C::isDrawingStop)
            .method("PauseDrawCycle", {"h"}, &C::pauseDrawCycle);
    return table;
}

SnapFrameControl::SnapFrameControl() {
    // These three cues are fixed for the life of the control; "fail", "nowindow" and "wrongsize"
    // are read again at each SnapViewer call.
    m_cueEndlessDraw = hasCue("endlessdraw");
    m_cueStickyClick = hasCue("stickyclick");
    m_cueMissing = cueValue("missing");
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.live.push_back(this);
}

SnapFrameControl::~SnapFrameControl() {
    // The timer goes first so that no further cycle starts, then the window, which holds a
    // reference to this control and must not outlive it.
    if (m_timer) m_timer->stop();
    m_timer.reset();
    delete m_window.data();
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.live.erase(std::remove(r.live.begin(), r.live.end(), this), r.live.end());
    // The call log is copied out here, so LastCallLogForTest shows the log of the control
    // destroyed last, not of one still alive.
    r.lastCalls = m_calls;
}

std::vector<std::string> SnapFrameControl::LastCallLogForTest() {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.lastCalls;
}

// The "missing" cue hides one member, so a client sees a control that lacks it.
automation::DISPID SnapFrameControl::GetIDOfName(std::string_view name) {
    if (!m_cueMissing.empty() && automation::sameName(name, m_cueMissing))
        return automation::DISPID_UNKNOWN;
    return memberTable().find(name);
}

std::vector<SnapFrameControl*> SnapFrameControl::LiveControlsForTest() {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.live;
}

std::vector<std::string> SnapFrameControl::TitlesAtLastStartForTest() {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.titlesAtStart;
}

int SnapFrameControl::StartCountForTest() {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.starts;
}

// Handles go on counting across a reset, so one from before it does not come back. The list of
// live controls also stays.
void SnapFrameControl::ResetForTest() {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.starts = 0;
    r.wrongSizeUsed = 0;
    r.titlesAtStart.clear();
}

// Null when no loaded screen has the current number, for instance after a start with a baseScr
// that the folder lacks. The pointer goes into m_screens and is valid until the next start
// replaces that list.
const CompiledScreen* SnapFrameControl::CurrentScreenData() const {
    for (const CompiledScreen& screen : m_screens) {
        if (screen.number == m_screen) return &screen;
    }
    return nullptr;
}

std::string SnapFrameControl::ValueText(const ScreenItem& item) const {
    const CompiledScreen* screen = CurrentScreenData();
    if (screen == nullptr) return kUnreadValue;
    for (size_t i = 0; i < screen->items.size() && i < m_values.size(); ++i) {
        // Items are matched by address, not by content: the caller must pass an item of the
        // current screen itself, and a copy gives the unread mark.
        if (&screen->items[i] == &item) return m_values[i];
    }
    return kUnreadValue;
}

void SnapFrameControl::PaintScreen(QPainter& painter) const {
    const CompiledScreen* screen = CurrentScreenData();
    painter.save();
    // m_moveX and m_moveY hold the negated arguments of Move, so Move with 10 and 5 shifts the
    // picture by +10 and +5.
    painter.translate(-m_moveX, -m_moveY);
    QFont font = painter.font();
    font.setPixelSize(14);
    painter.setFont(font);
    painter.setPen(QColor(230, 230, 230));
    if (screen == nullptr) {
        painter.drawText(8, 20, QStringLiteral("No screen %1").arg(m_screen));
        painter.restore();
        return;
    }
    painter.drawText(8, 18, QString::fromStdString(screen->title));
    for (size_t i = 0; i < screen->items.size(); ++i) {
        const ScreenItem& item = screen->items[i];
        if (item.kind == ScreenItem::Kind::Text) {
            painter.setPen(QColor(230, 230, 230));
            painter.drawText(item.x, item.y, QString::fromStdString(item.text));
        } else {
            // An item beyond the end of m_values is drawn as unread.
            const std::string value = i < m_values.size() ? m_values[i] : kUnreadValue;
            painter.setPen(QColor(120, 230, 120));
            painter.drawText(item.x, item.y, QString::fromStdString(value));
        }
    }
    painter.restore();
}

bool SnapFrameControl::checkHandle(Call& call, size_t index) {
    int32_t handle = -1;
    // The last test is needed because m_handle is -1 while no viewer runs. A failed start also
    // returns -1, and without the test a client passing that on would match.
    return call.i4(index, &handle) == S_OK && handle == m_handle && m_handle >= 0;
}

void SnapFrameControl::showScreen(int number) {
    // Asking for the screen already shown leaves the values and the change counter as they are.
    if (number == m_screen) return;
    m_screen = number;
    // A cycle still waiting in a read compares this number and drops what it read for the old
    // screen.
    ++m_screenGeneration;
    const CompiledScreen* screen = CurrentScreenData();
    // Sized to the new screen at once, so it never shows values of the old one; each item reads as
    // unread until a cycle completes.
    m_values.assign(screen != nullptr ? screen->items.size() : 0, kUnreadValue);
    ++m_changeCounter;
    if (m_window) m_window->update();
}

// One poll: reads each value item of the current screen and publishes the results together.
// m_polling turns true only here, at the end of a cycle with the timer running, so IsPolling stays
// 0 or false between a start and its first cycle.
void SnapFrameControl::DrawCycle() {
    if (m_drawPaused || m_inCycle) return;  // reads pump messages: no nested cycle
    const CompiledScreen* screen = CurrentScreenData();
    if (screen == nullptr) {
        // With no screen there is nothing to read, but the cycle still counts.
        ++m_drawCycles;
        m_polling = m_timer && m_timer->isActive();
        return;
    }
    // The reads pump messages, and a message may change the screen, end the viewer or destroy
    // the control: read from copies into a buffer of this cycle and keep the values only when
    // the control and the screen they were read for are still there.
    m_inCycle = true;
    const std::weak_ptr<int> alive = m_alive;
    const uint64_t generation = m_screenGeneration;
    const std::string node = m_start.defNode;
    // The item index travels with the device, because values has a slot for text items too: with a
    // text at 0 and a value at 1, the single read goes to slot 1.
    std::vector<std::pair<size_t, std::string>> devices;
    for (size_t i = 0; i < screen->items.size(); ++i) {
        if (screen->items[i].kind == ScreenItem::Kind::Value)
            devices.emplace_back(i, screen->items[i].device);
    }
    std::vector<std::string> values(screen->items.size(), kUnreadValue);
    for (const auto& [index, device] : devices) {
        uint16_t value = 0;
        const int32_t r = ReadDevice16(node.c_str(), device.c_str(), &value, 1);
        if (alive.expired()) return;  // the control went while the read waited
        // The control is still there but shows another screen or has ended, so the remaining reads
        // are dropped.
        if (generation != m_screenGeneration) break;
        // One device that fails is marked unread and does not stop the others.
        values[index] = r == 0 ? std::to_string(value) : kUnreadValue;
    }
    m_inCycle = false;
    // Tested again after the loop, since a change during a read leaves the loop early and values
    // may then have the size of another screen.
    if (generation == m_screenGeneration) m_values = std::move(values);
    ++m_drawCycles;
    m_polling = m_timer && m_timer->isActive();
    if (m_window) m_window->update();
}

// ---- members

HRESULT SnapFrameControl::idle(Call& call) {
    call.result() = automation::Variant(int32_t(0));
    return S_OK;
}

// Starts the viewer and returns its handle, or -1 when it cannot start. The call itself gives S_OK
// in both cases, so clients have to look at the result. A refused start is still logged and
// counted.
HRESULT SnapFrameControl::snapViewer(Call& call) {
    call.result() = automation::Variant(int32_t(-1));
    ViewerStart start;
    int i = 0;
    // Both helpers advance the same index, so each argument is taken by its position. The chain
    // below stops at the first argument that does not convert.
    auto text = [&](std::string& out) { return call.text(i++, &out) == S_OK; };
    auto number = [&](int32_t& out) { return call.i4(i++, &out) == S_OK; };
    int32_t framework = 0;
    const bool ok = text(start.folder) && number(start.xSize) && number(start.ySize) &&
                    text(start.defNode) && number(start.plcType) && number(start.baseScr) &&
                    number(start.quality) && text(start.globalWin) && text(start.globalWinAsync) &&
                    text(start.winSetupMode) && text(start.winDispType) && number(start.winPosX) &&
                    number(start.winPosY) && number(start.windowNo) &&
                    text(start.screenTreeChange) && text(start.errorRecovery) &&
                    text(start.multMachine) && text(start.extChar) && number(start.colorSetting) &&
                    number(start.scanTime) && number(start.defTableNo) &&
                    text(start.indexStrAttrib) && text(start.tableNoSymbol) && text(start.sync) &&
                    text(start.encode) && text(start.screenDispType) && text(start.qTagMode) &&
                    text(start.trendMode) && text(start.title) && number(framework) &&
                    number(start.versionFlag);
    // The key arrives as a signed 32-bit number; one with the top bit set comes in negative and
    // gets its unsigned value back here.
    start.framework = static_cast<uint32_t>(framework);
    m_calls.push_back("SnapViewer");
    bool wrongSize = false;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> guard(r.lock);
        ++r.starts;
        r.titlesAtStart.clear();
        const std::string limit = cueValue("wrongsize");
        // With "wrongsize=2" the first two starts after a reset are made wider and the third is
        // normal. A start that is refused further down uses up one of them too.
        if (!limit.empty() && r.wrongSizeUsed < std::atoi(limit.c_str())) {
            ++r.wrongSizeUsed;
            wrongSize = true;
        }
    }
    {
        std::vector<std::string> titles;
        // Collected before this start creates its own window, so the list holds only viewer
        // windows that were already there.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->property(kWindowClassProperty).toString() == kWindowClass)
                titles.push_back(widget->windowTitle().toStdString());
        }
        Registry& r = registry();
        std::lock_guard<std::mutex> guard(r.lock);
        r.titlesAtStart = titles;
    }
    // One control runs one viewer: while a handle is out, a second start is refused until
    // EndViewer sets it back to -1.
    if (!ok || hasCue("fail") || m_handle >= 0) return S_OK;
    if (start.xSize <= 0 || start.ySize <= 0) return S_OK;

    m_start = start;
    // Raised before the screens are replaced, so a cycle waiting in a read does not store values
    // for the old list.
    ++m_screenGeneration;
    m_screens = ReadScreenFolder(start.folder);
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> guard(r.lock);
        m_handle = r.nextHandle++;
    }
    // Zero first makes showScreen see a change for any other baseScr, even one shown before an
    // earlier EndViewer. Showing the first screen counts as a change, so the counter is cleared
    // afterwards.
    m_screen = 0;
    showScreen(start.baseScr);
    m_changeCounter = 0;
    if (!hasCue("nowindow")) {
        m_window = new ViewerWindow(*this);
        m_window->setWindowTitle(QString::fromStdString(start.title));
        // The outer size is the screen's: the client gives up what the frame takes.
        const QSize outer(start.xSize + (wrongSize ? kWrongSizeExtra : 0), start.ySize);
        m_window->resize(outer);
        m_window->show();
        // The frame can be measured only once the window is shown. For an outer size of 640 by 480
        // and a frame of 8 by 30, the client becomes 632 by 450.
        const QSize frame = m_window->frameGeometry().size() - m_window->size();
        m_window->resize(outer - frame);
    }
    m_timer = std::make_unique<QTimer>();
    // The first cycle comes one interval after the start; until then the values show as unread.
    m_timer->setInterval(kPollIntervalMs);
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] { DrawCycle(); });
    m_timer->start();
    call.result() = automation::Variant(m_handle);
    return S_OK;
}

// Takes no handle and may be called with no viewer running. The start values and loaded screens
// stay in place, but checkHandle refuses further calls because the handle is -1.
HRESULT SnapFrameControl::endViewer(Call& call) {
    m_calls.push_back("EndViewer");
    if (m_timer) m_timer->stop();
    m_polling = false;
    delete m_window.data();
    m_handle = -1;
    // A cycle may be waiting in a read while this runs; the new generation makes it throw its
    // values away.
    ++m_screenGeneration;
    return S_OK;
}

HRESULT SnapFrameControl::renameDialogTitle(Call& call) {
    if (!checkHandle(call)) return S_OK;
    call.text(1, &m_dialogTitle);
    m_calls.push_back("RenameDialogTitle " + m_dialogTitle);
    return S_OK;
}

HRESULT SnapFrameControl::move(Call& call) {
    if (!checkHandle(call)) return S_OK;
    int32_t x = 0, y = 0;
    call.i4(1, &x);
    call.i4(2, &y);
    m_moveX = -x;
    m_moveY = -y;
    if (m_window) m_window->update();
    return S_OK;
}

HRESULT SnapFrameControl::setSynchronousMode(Call& call) {
    if (!checkHandle(call)) return S_OK;
    int32_t mode = 0;
    // A mode outside 0 to 3 leaves the old one in force, though the log still shows the number
    // asked for.
    if (call.i4(1, &mode) == S_OK && (mode == 0 || mode == 1 || mode == 2 || mode == 3))
        m_syncMode = mode;
    m_calls.push_back("SetSynchronousMode " + std::to_string(mode));
    return S_OK;
}

HRESULT SnapFrameControl::getSynchronousMode(Call& call) {
    // A wrong handle gives 0, which is also a valid mode, so the result alone does not tell the
    // two apart.
    call.result() = automation::Variant(checkHandle(call) ? m_syncMode : int32_t(0));
    return S_OK;
}

HRESULT SnapFrameControl::setMLSync(Call& call) {
    if (!checkHandle(call)) return S_OK;
    m_mlSync = true;
    m_calls.push_back("SetMultiLanguageSynchronousMode");
    return S_OK;
}

HRESULT SnapFrameControl::setMLAsync(Call& call) {
    if (!checkHandle(call)) return S_OK;
    m_mlSync = false;
    m_calls.push_back("SetMultiLanguageAsynchronousMode");
    return S_OK;
}

HRESULT SnapFrameControl::isMLSync(Call& call) {
    call.result() = automation::Variant(int32_t(checkHandle(call) && m_mlSync ? 1 : 0));
    return S_OK;
}

HRESULT SnapFrameControl::setMLTable(Call& call) {
    if (!checkHandle(call)) return S_OK;
    int32_t table = 0;
    // Tables run from 1 to 16; any other number keeps the current one and is only logged.
    if (call.i4(1, &table) == S_OK && table >= 1 && table <= 16) m_tableNo = table;
    m_calls.push_back("SetMultiLanguageTableNo " + std::to_string(table));
    return S_OK;
}

HRESULT SnapFrameControl::getMLTable(Call& call) {
    call.result() = automation::Variant(checkHandle(call) ? m_tableNo : int32_t(0));
    return S_OK;
}

HRESULT SnapFrameControl::getScreenNo(Call& call) {
    call.result() = automation::Variant(int32_t(checkHandle(call) ? m_screen : 0));
    return S_OK;
}

HRESULT SnapFrameControl::changeScreen(Call& call) {
    if (!checkHandle(call)) return S_OK;
    int32_t number = 0;
    call.i4(1, &number);
    m_calls.push_back("ChangeScreen " + std::to_string(number));
    // Only a loaded screen can be chosen. For an unknown number the current screen stays, and
    // clients can tell from GetScreenNo.
    for (const CompiledScreen& screen : m_screens) {
        if (screen.number == number) showScreen(number);
    }
    return S_OK;
}

// Relies on the ascending order from ReadScreenFolder: with screens 1, 3 and 7 and 3 showing, the
// first larger number is 7. On the last screen nothing changes.
HRESULT SnapFrameControl::changeNext(Call& call) {
    if (!checkHandle(call)) return S_OK;
    for (const CompiledScreen& screen : m_screens) {
        if (screen.number > m_screen) {
            showScreen(screen.number);
            // Needed because showScreen moves m_screen: without it the loop would run on to the
            // last screen.
            break;
        }
    }
    return S_OK;
}

HRESULT SnapFrameControl::changePrevious(Call& call) {
    if (!checkHandle(call)) return S_OK;
    // Walks backwards, so the first smaller number is the nearest one: from 7 in 1, 3, 7 it is 3.
    for (auto it = m_screens.rbegin(); it != m_screens.rend(); ++it) {
        if (it->number < m_screen) {
            showScreen(it->number);
            break;
        }
    }
    return S_OK;
}

HRESULT SnapFrameControl::getChangeCounter(Call& call) {
    call.result() = automation::Variant(checkHandle(call) ? m_changeCounter : int32_t(0));
    return S_OK;
}

// Enters the devices of the current screen's value items in the framework whose key came with
// SnapViewer. The result is true only when there is at least one such item and each one was
// accepted.
HRESULT SnapFrameControl::registScreenDevice(Call& call) {
    call.result() = automation::Variant(false);
    if (!checkHandle(call)) return S_OK;
    m_calls.push_back("RegistScreenDevice");
    auto* framework = static_cast<chartkit::CChartKit*>(
        chartkit::ObjectOfKey(m_start.framework, chartkit::kKeyKindFramework));
    const CompiledScreen* screen = CurrentScreenData();
    if (framework == nullptr || screen == nullptr) return S_OK;
    bool any = false;
    for (const ScreenItem& item : screen->items) {
        if (item.kind != ScreenItem::Kind::Value) continue;
        tolapi::CDevSpecification spec{};
        if (EasyStrToDevSpec(m_start.defNode.c_str(), item.device.c_str(), kWordKind, 0, 1, &spec,
                             0) != 0)
            return S_OK;
        // A device for which the check gives 0 is set; for another result the set is skipped and
        // the device counts as done.
        if (framework->CheckRecordingDevice(&spec) == 0 && framework->SetRecordingDevice(&spec) != 0)
            return S_OK;
        any = true;
    }
    if (!any) return S_OK;
    // Set only after the whole list went through, so a failure part way leaves the earlier
    // registration mark.
    m_registeredScreen = m_screen;
    call.result() = automation::Variant(true);
    return S_OK;
}

// Tied to the screen number: after registering screen 1 and changing to 2 this is false, and it is
// true again on returning to 1.
HRESULT SnapFrameControl::isScreenDeviceRegisted(Call& call) {
    call.result() =
        automation::Variant(checkHandle(call) && m_screen != 0 && m_registeredScreen == m_screen);
    return S_OK;
}

// Tells whether the current screen has any value item; it reads no device and does not ask the
// framework.
HRESULT SnapFrameControl::checkScreenDevice(Call& call) {
    const CompiledScreen* screen = checkHandle(call) ? CurrentScreenData() : nullptr;
    bool values = false;
    if (screen != nullptr) {
        for (const ScreenItem& item : screen->items) values |= item.kind == ScreenItem::Kind::Value;
    }
    call.result() = automation::Variant(values);
    return S_OK;
}

HRESULT SnapFrameControl::isPolling(Call& call) {
    call.result() = automation::Variant(checkHandle(call) && m_polling);
    return S_OK;
}

// Lifts a pause as well as starting the timer. IsPolling becomes true with the next completed
// cycle, not at once.
HRESULT SnapFrameControl::startPolling(Call& call) {
    if (!checkHandle(call)) return S_OK;
    m_calls.push_back("StartPolling");
    m_drawPaused = false;
    if (m_timer) m_timer->start();
    return S_OK;
}

HRESULT SnapFrameControl::stopPolling(Call& call) {
    if (!checkHandle(call)) return S_OK;
    m_calls.push_back("StopPolling");
    if (m_timer) m_timer->stop();
    // Cleared here because no further cycle will come to update it.
    m_polling = false;
    return S_OK;
}

HRESULT SnapFrameControl::isClickState(Call& call) {
    call.result() = automation::Variant(checkHandle(call) && (m_click || m_cueStickyClick));
    return S_OK;
}

HRESULT SnapFrameControl::isDrawingStop(Call& call) {
    // True as soon as the pause is set. With the "endlessdraw" cue it stays false, so a client
    // that waits for drawing to stop does not see it happen.
    call.result() = automation::Variant(checkHandle(call) && m_drawPaused && !m_cueEndlessDraw);
    return S_OK;
}

// The timer keeps running and DrawCycle returns at once, so m_polling keeps its last value, unlike
// after StopPolling.
HRESULT SnapFrameControl::pauseDrawCycle(Call& call) {
    if (!checkHandle(call)) return S_OK;
    m_calls.push_back("PauseDrawCycle");
    m_drawPaused = true;
    return S_OK;
}

HRESULT SnapFrameControl::setTimeBarHandle(Call& call) {
    if (!checkHandle(call)) return S_OK;
    int32_t a = 0, b = 0;
    call.i4(1, &a);
    call.i4(2, &b);
    m_timeBars[0] = static_cast<uint32_t>(a);
    m_timeBars[1] = static_cast<uint32_t>(b);
    return S_OK;
}

// Draws the current screen into the image of the device context behind the key. It needs no
// window, so it works under the "nowindow" cue too; an unknown key or a context without an image
// gives false.
HRESULT SnapFrameControl::setAppletPixels(Call& call) {
    call.result() = automation::Variant(false);
    if (!checkHandle(call)) return S_OK;
    int32_t key = 0;
    call.i4(1, &key);
    auto* dc = static_cast<chartkit::CDC*>(
        chartkit::ObjectOfKey(static_cast<uint32_t>(key), chartkit::kKeyKindDeviceContext));
    if (dc == nullptr || dc->GetImage() == nullptr) return S_OK;
    QPainter painter(dc->GetImage());
    // PaintScreen draws only text, so the background is filled first, in the window's own colour;
    // otherwise the old picture would show through.
    painter.fillRect(dc->GetImage()->rect(), QColor(16, 24, 48));
    PaintScreen(painter);
    call.result() = automation::Variant(true);
    return S_OK;
}

// Gives the width asked for at the last accepted start, without a handle test, so it still answers
// after EndViewer. The "wrongsize" extra is not included.
HRESULT SnapFrameControl::dialogWidth(Call& call) {
    call.result() = automation::Variant(m_start.xSize);
    return S_OK;
}

HRESULT SnapFrameControl::dialogHeight(Call& call) {
    call.result() = automation::Variant(m_start.ySize);
    return S_OK;
}

}  // namespace outside::snapframe
