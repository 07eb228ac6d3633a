// A view program for the launcher's tests: three factory sets ("tsf_", "Alt" and "NoCalc" without
// a calculator factory), objects that record every call, refuse or report a major function on
// request, and a Qt frame window that answers test commands.
#include "test_view_control.h"

#include "chartkit/permancence.h"
#include "chartkit/tallyscope_object.h"
#include "platform_qt_widgets/widget_windows.h"
#include "tallyscope/settings.h"
#include "tallyscope/view.h"

#include <QApplication>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

using platform::DWORD;
using platform::HWND;
using tallyscope::STallyScope;
using tallyscope::STallyScopeProgramHead;

// Provides the view objects behind the exported factories, all steered and watched through one
// shared control block. A factory goes through make(), which logs the creation, fails on request
// or builds a Framework, Source or Calculator carrying its prefix and letter. The objects append
// to the same call list, so the order of calls across them can be read from it. A Framework may
// also own a Qt window, whose handler turns test commands into ts_ calls, state changes or
// answers. The control block is read at the moment of each call, so a test sets a field before the
// step that uses it.
#define TESTVIEW_EXPORT extern "C" __attribute__((visibility("default")))

// The block is built on the first call and the same address is returned afterwards, so a pointer
// taken once keeps seeing later changes.
TESTVIEW_EXPORT testview::Control* testview_Control() {
    static testview::Control control;
    return &control;
}

namespace {

testview::Control& control() {
    return *testview_Control();
}

// Joins the parts into one entry: prefix "tsf_" and call "F.note" become "tsf_:F.note".
void record(const std::string& prefix, const char* call) {
    control().calls.push_back(prefix + ":" + call);
}

// The parts every object shares: its factory prefix, the call log, the live count, and the
// operations that only record themselves and answer as the control block says.
template <class Base>
class Recorded : public Base {
public:
    Recorded(std::string prefix, char letter) : m_prefix(std::move(prefix)), m_letter(letter) {
        ++control().liveObjects;
    }
    // Undoes the constructor's increment, so liveObjects is back at its earlier value once the
    // objects made since are deleted.
    ~Recorded() override { --control().liveObjects; }

    DWORD OnPermancence(chartkit::CPermancence*) override {
        note("OnPermancence");
        return 0;
    }
    DWORD OnPermancence1(chartkit::CPermancence*) override {
        note("OnPermancence1");
        return 0;
    }
    // The base call runs even when a failure is to be returned. A letter other than 'S' answers
    // with the calculator's result; the framework's own result comes from OnAttach2.
    DWORD OnAttach(STallyScope* view, HWND parent) override {
        note("OnAttach");
        Base::OnAttach(view, parent);
        return m_letter == 'S' ? control().sourceAttachResult : control().calculatorAttachResult;
    }
    // Logs before answering, so a refusal shows in the call list too. The flags mean "refuse",
    // hence the negation: refuseSource true makes the source answer false.
    bool OnIsDestroyTallyScope() override {
        note("OnIsDestroyTallyScope");
        const testview::Control& c = control();
        return !(m_letter == 'S'   ? c.refuseSource
                 : m_letter == 'C' ? c.refuseCalculator
                                   : c.refuseFramework);
    }
    void OnDestroyTallyScope() override { note("OnDestroyTallyScope"); }

protected:
    void note(const char* operation) {
        record(m_prefix, (std::string(1, m_letter) + "." + operation).c_str());
    }
    std::string m_prefix;
    // 'F', 'S' or 'C': names the object in the log and picks which control fields answer for it.
    char m_letter;
};

class Source : public Recorded<chartkit::CTallyScopeSource> {
public:
    using Recorded::Recorded;
    DWORD OnInputWizard() override {
        note("OnInputWizard");
        return control().wizardResult;
    }
};

class Calculator : public Recorded<chartkit::CTallyScopeCalculator> {
public:
    using Recorded::Recorded;
};

class Framework : public Recorded<chartkit::CTallyScopeFramework> {
public:
    using Recorded::Recorded;
    // Runs before the members and the base part go away, so the window's handler, which uses this
    // object, loses its window first. Without a frame the pointer is null and delete does nothing.
    ~Framework() override { delete m_frame; }

    // One routine serves both directions. The value starts as savedValue, which is what a save
    // hands to the field; otherwise whatever the field call leaves in it is kept as loadedValue. A
    // nonzero result ends the routine at once and leaves loadedValue unchanged.
    DWORD OnPermancence(chartkit::CPermancence* archive) override {
        note("OnPermancence");
        chartkit::SPermancenceGroup group;
        if (DWORD r = archive->BeginGroup(&group, platform::FALSE_VALUE, "1TestFrame")) return r;
        DWORD value = control().savedValue;
        if (DWORD r = archive->DWordField("2Value", &value, 0)) return r;
        if (DWORD r = archive->EndGroup()) return r;
        if (!archive->IsSaving()) control().loadedValue = value;
        return 0;
    }
    // The requested failure is checked before the frame is made, so a failed attach leaves no
    // window and the handle stays 0. Setting TESTVIEW_DIR makes a frame even when the control flag
    // is false.
    DWORD OnAttach2(STallyScope* view, HWND parent, bool newView) override {
        note(newView ? "OnAttach2(new)" : "OnAttach2(file)");
        m_view = view;
        if (control().frameworkAttachResult != 0) return control().frameworkAttachResult;
        if (control().frame || std::getenv("TESTVIEW_DIR") != nullptr) makeFrame(view, parent);
        return 0;
    }
    void OnDestroyTallyScopeReady() override { note("OnDestroyTallyScopeReady"); }
    HWND GetTallyScopeHandle() override { return m_hwnd; }
    // m_busy concerns this framework alone, while majorFunction makes each framework answer true.
    bool IsMajorFunctionStarted() override {
        note("IsMajorFunctionStarted");
        return m_busy || control().majorFunction;
    }
    void SetModify() override { note("SetModify"); }

private:
    // The handler keeps the raw view and parent for the window's whole life, so the view has to
    // outlive the frame. The handle is stored before the line is written, because the line
    // contains it.
    void makeFrame(STallyScope* view, HWND parent) {
        m_frame = new QWidget();
        m_frame->resize(320, 200);
        m_frame->setWindowTitle(QString("Test View %1").arg(view->key));
        m_hwnd = platform::qt::createWidgetWindow(
            m_frame,
            [this, view, parent](HWND, platform::UINT message, platform::WPARAM w, platform::LPARAM)
                -> platform::LRESULT { return command(view, parent, message, w); });
        m_frame->show();
        if (const char* dir = std::getenv("TESTVIEW_DIR")) {
            uint32_t length = 0;
            // The block opens with a four-byte length that counts itself. A length of 12 leaves at
            // most 8 bytes of text, and strnlen stops earlier at a terminator. A length of 4 or
            // less gives an empty name, which also keeps the subtraction from wrapping.
            std::memcpy(&length, view->startBlock, sizeof length);
            const char* text = reinterpret_cast<const char*>(view->startBlock) + sizeof length;
            const std::string node = length > sizeof length
                                         ? std::string(text, strnlen(text, length - sizeof length))
                                         : "";
            // Append mode keeps the lines of earlier views. The temporary stream closes at the end
            // of the statement, so the line is written out by then.
            std::ofstream(std::string(dir) + "/" + testview::kFramesFile, std::ios::app)
                << m_hwnd << " " << view->key << " " << node << "\n";
        }
    }

    platform::LRESULT command(STallyScope* view, HWND parent, platform::UINT message,
                              platform::WPARAM w) {
        switch (message) {
            case testview::kCommandClose:
                // Posted, so the handler returns without waiting for the parent to act on the
                // close.
                platform::PostMessage(parent, tallyscope::kMessageCloseTallyScope, view->key, 0);
                return 1;
            case testview::kCommandSetBusy:
                m_busy = w != 0;
                return 1;
            case testview::kCommandBestow:
                return ts_BestowRightOfInputMaster(static_cast<int>(view->key));
            case testview::kCommandRelease:
                return ts_ReleaseRightOfInputMaster();
            case testview::kCommandIsEnabled:
                return m_frame->isEnabled() ? 1 : 0;
            case testview::kCommandFork:
                return ts_ForkTallyScope(static_cast<int>(w));
            case testview::kCommandKey:
                return static_cast<platform::LRESULT>(view->key);
            case testview::kCommandIsActive:
                // Qt still reports a minimised window as visible, so both checks are needed.
                return m_frame->isVisible() && !m_frame->isMinimized() ? 1 : 0;
            case testview::kCommandMinimize:
                m_frame->showMinimized();
                return 1;
            case testview::kCommandNote:
                note("note");
                return 1;
            default:
                return platform::DefWindowProc(0, message, w, 0);
        }
    }

    QWidget* m_frame = nullptr;
    HWND m_hwnd = 0;
    bool m_busy = false;
};

// Logs before the failure check, so a refused creation is recorded as well. With failFactory 2,
// the source factory logs "S.create", returns 7001 and leaves the caller's pointer null.
template <class Object>
DWORD make(Object** out, const char* prefix, char letter, int position) {
    record(prefix, (std::string(1, letter) + ".create").c_str());
    if (control().failFactory == position) return testview::kFailure;
    *out = new Object(prefix, letter);
    return 0;
}

}  // namespace

// The local pointer has the concrete type because make() deduces from it what to build, and a
// Framework** does not convert to a pointer to the interface pointer. On failure *out is set to
// null.
#define TESTVIEW_FACTORIES(prefix, name)                                                          \
    TESTVIEW_EXPORT DWORD prefix##CreateTallyScopeFramework(chartkit::CTallyScopeFramework** out, \
                                                            const STallyScopeProgramHead*) {      \
        Framework* object = nullptr;                                                              \
        DWORD r = make(&object, name, 'F', 1);                                                    \
        *out = object;                                                                            \
        return r;                                                                                 \
    }                                                                                             \
    TESTVIEW_EXPORT DWORD prefix##CreateTallyScopeSource(chartkit::CTallyScopeSource** out,       \
                                                         const STallyScopeProgramHead*) {         \
        Source* object = nullptr;                                                                 \
        DWORD r = make(&object, name, 'S', 2);                                                    \
        *out = object;                                                                            \
        return r;                                                                                 \
    }

TESTVIEW_FACTORIES(tsf_, "tsf_")
TESTVIEW_FACTORIES(Alt, "Alt")
TESTVIEW_FACTORIES(NoCalc, "NoCalc")

TESTVIEW_EXPORT DWORD tsf_CreateTallyScopeCalculator(chartkit::CTallyScopeCalculator** out,
                                                     const STallyScopeProgramHead*) {
    Calculator* object = nullptr;
    DWORD r = make(&object, "tsf_", 'C', 3);
    *out = object;
    return r;
}

TESTVIEW_EXPORT DWORD AltCreateTallyScopeCalculator(chartkit::CTallyScopeCalculator** out,
                                                    const STallyScopeProgramHead*) {
    Calculator* object = nullptr;
    DWORD r = make(&object, "Alt", 'C', 3);
    *out = object;
    return r;
}
