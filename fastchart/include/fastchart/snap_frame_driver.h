// CSnapFrameDriver, the automation driver of the viewer control "SnapFrame.SnapFrame": it
// creates the control by its name, resolves the 37 names of its interface up front, and calls
// its members by those ids. Every call returns a plain value; a failed call gives 0, false or
// -1 (the viewer handle) and never throws.
#pragma once

#include "fastchart/export.h"
#include "fastchart/snap_members.h"
#include "fastchart/viewer_config.h"

#include "automation/dispatch_ptr.h"
#include "automation/variant.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace fastchart {

inline constexpr const char* kViewerProgId = "SnapFrame.SnapFrame";
inline constexpr const char* kViewerLibraryName = "SnapFrame.dll";

// The 31 start values of "SnapViewer" after the configuration, the folder and the identifiers.
struct SViewerStartValues {
    std::string folder;
    SnapViewerConfig config;
    std::string syncText;     // value 24
    std::string title;        // value 29: the empty text
    uint32_t framework = 0;   // value 30: the framework's object key
    int32_t versionFlag = 1;  // value 31
};
// The start values in their order, ready for the call.
CORVANE_FASTCHART_EXPORT std::vector<automation::Variant> ViewerStartArguments(
    const SViewerStartValues& values);

class CORVANE_FASTCHART_EXPORT CSnapFrameDriver {
public:
    // The name of every member, in the resolution table's order.
    static const char* MemberName(ESnapMember member);

    // Creates the control by `progId`; false when that fails (not registered, library missing).
    bool CreateDispatch(const char* progId = kViewerProgId);
    // Resolves every name; false (and nothing usable) when one does not resolve.
    bool ResolveNames();
    // Releases the control.
    void ReleaseDispatch();
    bool IsCreated() const { return static_cast<bool>(m_control); }
    bool IsResolved() const { return m_resolved; }

    int32_t SnapViewer(const SViewerStartValues& values);
    void EndViewer();
    void RenameDialogTitle(int32_t h, const std::string& title);
    void Move(int32_t h, int32_t x, int32_t y);
    void SetSynchronousMode(int32_t h, int32_t mode);
    void SetMultiLanguageSynchronousMode(int32_t h);
    void SetMultiLanguageAsynchronousMode(int32_t h);
    void SetMultiLanguageTableNo(int32_t h, int32_t table);
    int32_t GetScreenNo(int32_t h);
    int32_t GetSynchronousMode(int32_t h);
    int32_t GetMultiLanguageTableNo(int32_t h);
    int32_t GetChangeScreenCounter(int32_t h);
    bool IsMultiLanguageSynchronousMode(int32_t h);
    void ChangeScreen(int32_t h, int32_t screen);
    void ChangePreviousScreen(int32_t h);
    void ChangeNextScreen(int32_t h);
    bool RegistScreenDevice(int32_t h);
    bool IsScreenDeviceRegisted(int32_t h);
    bool IsPolling(int32_t h);
    bool IsClickState(int32_t h);
    bool IsDrawingStop(int32_t h);
    void StartPolling(int32_t h);
    void StopPolling(int32_t h);
    void PauseDrawCycle(int32_t h);
    void SetTimeBarHandle(int32_t h, uint32_t a, uint32_t b);
    bool SetAppletPixels(int32_t h, uint32_t deviceContext);

    // The control, for tests.
    automation::IDispatch* GetControl() const { return m_control.get(); }

private:
    automation::Variant call(ESnapMember member, std::vector<automation::Variant> args);
    int32_t number(ESnapMember member, std::vector<automation::Variant> args);
    bool truth(ESnapMember member, std::vector<automation::Variant> args);

    automation::DispatchPtr m_control;
    std::array<automation::DISPID, kSnapMemberCount> m_ids{};
    bool m_resolved = false;
};

}  // namespace fastchart
