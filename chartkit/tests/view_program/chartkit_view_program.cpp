// A view program made of ChartKit's ready-made framework (tsf_CreateChartKit) with a recording
// display, ChartKit's calculator (tsf_CreateGraphCalculatore) and a test source, for the
// launcher's call orders and destroy protocol.
#include "chartkit_view_control.h"
#include "view_test_support.h"

#include "tallyscope/program_head.h"

// Exports unmangled entry points that build the framework, source and calculator of a view and
// return 0, or 9579 when a ChartKit factory gives null. The display and the source write into the
// log of one Control object, so the order of calls across both can be read from a single list. A
// test reaches that object through chartkit_view_Control and must fill in its settings before the
// call that reads them.
#define CHARTKIT_VIEW_EXPORT extern "C" __attribute__((visibility("default")))

using chartkit::CTallyScopeCalculator;
using chartkit::CTallyScopeFramework;
using chartkit::CTallyScopeSource;
using platform::DWORD;
using tallyscope::STallyScopeProgramHead;

// The function-local static is built on the first call and keeps its address, so the display can
// hold a pointer to its log.
CHARTKIT_VIEW_EXPORT chartkit_view::Control* chartkit_view_Control() {
    static chartkit_view::Control control;
    return &control;
}

namespace {

chartkit_view::Control& control() {
    return *chartkit_view_Control();
}

// The test source, noting its calls; OnAttach is the bases' default.
class ViewSource : public chartkit_test::TestSource {
public:
    ViewSource() {
        ++control().liveSources;
        // The setting is read once, at construction; changing it later does not affect a source
        // already made.
        SetDataEditOpen(control().dataEditOpen);
    }
    // Balances the constructor's increment, so a count of zero means that each source made has
    // been deleted.
    ~ViewSource() override { --control().liveSources; }
    DWORD OnInputWizard() override {
        // Notes whether the source already had its view when the wizard ran, which shows the order
        // of attaching and wizard.
        control().log.push_back(std::string("source OnInputWizard attached=") +
                                (GetTallyScope() != nullptr ? "1" : "0"));
        return control().wizardResult;
    }
    DWORD OnPermancence(chartkit::CPermancence* archive) override {
        control().log.push_back("source OnPermancence");
        // The call is noted first and the base class still decides the result, so logging does not
        // alter the behaviour.
        return CDataSource::OnPermancence(archive);
    }
    bool OnIsDestroyTallyScope() override {
        control().log.push_back("source OnIsDestroyTallyScope");
        return CDataSource::OnIsDestroyTallyScope();
    }
    void OnDestroyTallyScope() override { control().log.push_back("source OnDestroyTallyScope"); }
};

}  // namespace

CHARTKIT_VIEW_EXPORT DWORD tsf_CreateTallyScopeFramework(CTallyScopeFramework** object,
                                                         const STallyScopeProgramHead*) {
    chartkit::CChartKit* framework = tsf_CreateChartKit();
    if (framework == nullptr) return 9579;
    auto* display = new chartkit_test::RecordingDisplay(framework, &control().log);
    display->linkTimeBar = true;  // no server connections in these views
    framework->SetGraphDisplay(display);
    *object = framework;
    return 0;
}

CHARTKIT_VIEW_EXPORT DWORD tsf_CreateTallyScopeSource(CTallyScopeSource** object,
                                                      const STallyScopeProgramHead*) {
    *object = new ViewSource;
    return 0;
}

CHARTKIT_VIEW_EXPORT DWORD tsf_CreateTallyScopeCalculator(CTallyScopeCalculator** object,
                                                          const STallyScopeProgramHead*) {
    *object = tsf_CreateGraphCalculatore();
    return *object != nullptr ? 0 : 9579;
}
