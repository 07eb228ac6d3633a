// CQuickSource, the data source of the panel-screen view program: a CDataSource that carries
// what the panel-screen display reads and writes (fastchart::IQuickSource). A new view compiles
// the start block's node into a folder of its own; a view closed for a refresh of its screen
// data is opened again from the pending path in a new launcher host.
#pragma once

#include "panelview/export.h"

#include "chartkit/data_source.h"
#include "fastchart/quick_source.h"

#include <string>

namespace outside::panelview {

using platform::DWORD;

// The launcher host program that opens a view file.
inline constexpr const char* kLauncherProgram = "TallyScopeLuncher.EXE";

class CORVANE_PANELVIEW_EXPORT CQuickSource : public chartkit::CDataSource,
                                              public fastchart::IQuickSource {
public:
    CQuickSource();

    fastchart::SQuickSourceMembers& GetQuickMembers() override { return m_quick; }

    // The input wizard of a new view: compiles the screens of the start block's node into
    // "<run folder>/panelview/<node>-<view key>" and uses that folder; 9584 without a node,
    // 9568 when the compiler fails.
    DWORD OnInputWizard() override;
    // Opens the view again when a refresh left its path pending.
    void OnDestroyTallyScope() override;
    void OnSourceTypeChanged() override {}
    void SetSourceType(DWORD type) override { StoreSourceType(type); }
    DWORD InitFieldProperties(chartkit::CGDBField* field) override;
    DWORD GetPropertyCount() override { return 2; }
    DWORD GetPropertyID(DWORD index) override;

    // The program started to open a pending view again (for tests): empty before.
    const std::string& GetReopenedPath() const { return m_reopened; }

private:
    fastchart::SQuickSourceMembers m_quick;
    std::string m_reopened;
};

}  // namespace outside::panelview
