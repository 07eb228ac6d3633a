// Calling the viewer control by the ids of its names.
#include "fastchart/snap_frame_driver.h"

#include "automation/class_registry.h"
#include "automation/dispatch.h"

namespace fastchart {

using automation::Variant;

namespace {

// Drives the viewer control, an automation object, by packing arguments into Variants and invoking
// members by id. CreateDispatch must come first, then ResolveNames, then the calls; until both
// have succeeded, call() invokes nothing and gives an empty result. SnapViewer starts a viewer and
// returns the handle that the wrappers with a parameter `h` pass back. Errors are not reported by
// these wrappers: a failed query reads as 0 or false, a failed start as -1.
Variant i4(int32_t value) {
    return Variant(value);
}

}  // namespace

// The 31 values are matched by position alone, as no parameter names are sent: swapping two of the
// same type would mix up settings without an error. The synchronisation text comes from `v`, not
// from the configuration, because the host may take it from the view's own mode.
std::vector<Variant> ViewerStartArguments(const SViewerStartValues& v) {
    const SnapViewerConfig& c = v.config;
    return {v.folder,           i4(c.xSize),        i4(c.ySize),          c.defNode,
            i4(c.plcType),      i4(c.baseScr),      i4(c.quality),        c.globalWin,
            c.globalWinAsync,   c.winSetupMode,     c.winDispType,        i4(c.winPosX),
            i4(c.winPosY),      i4(c.windowNo),     c.screenTreeChange,   c.errorRecovery,
            c.multMachine,      c.extChar,          i4(c.colorSetting),   i4(c.scanTime),
            i4(c.defTableNo),   c.indexStrAttrib,   c.tableNoSymbol,      v.syncText,
            c.encode,           c.screenDispType,   c.qTagMode,           c.trendMode,
            v.title,            i4(static_cast<int32_t>(v.framework)), i4(v.versionFlag)};
}

// The enum value is the index into kSnapMemberNames, so both must keep the same order. A value
// past the end gives an empty name.
const char* CSnapFrameDriver::MemberName(ESnapMember member) {
    const auto index = static_cast<size_t>(member);
    return index < kSnapMemberCount ? kSnapMemberNames[index] : "";
}

bool CSnapFrameDriver::CreateDispatch(const char* progId) {
    // The old control goes first, so after a failure the driver holds none and call() stays
    // closed.
    ReleaseDispatch();
    automation::DispatchPtr control;
    if (automation::createObject(progId, &control) != automation::S_OK || !control) return false;
    m_control = control;
    return true;
}

// All or nothing: one unknown name leaves m_resolved false, and then call() refuses even the
// members that were found.
bool CSnapFrameDriver::ResolveNames() {
    m_resolved = false;
    if (!m_control) return false;
    for (size_t i = 0; i < kSnapMemberCount; ++i) {
        m_ids[i] = m_control->GetIDOfName(kSnapMemberNames[i]);
        if (m_ids[i] == automation::DISPID_UNKNOWN) return false;
    }
    m_resolved = true;
    return true;
}

void CSnapFrameDriver::ReleaseDispatch() {
    m_control = automation::DispatchPtr();
    // The ids in m_ids belong to the released control. They are left in place, and this flag keeps
    // them from being used with the next one until ResolveNames has run again.
    m_resolved = false;
}

// The one way to the control for the wrappers. On a failed invoke it returns a fresh Variant, so
// nothing the control may have written into the result gets out; the error details are dropped.
Variant CSnapFrameDriver::call(ESnapMember member, std::vector<Variant> args) {
    Variant result;
    if (!m_control || !m_resolved) return result;
    automation::DispParams params;
    params.args = std::move(args);
    automation::ErrorInfo error;
    if (m_control->Invoke(m_ids[static_cast<size_t>(member)], automation::DISPATCH_METHOD, params,
                          &result, &error) != automation::S_OK)
        return Variant();
    return result;
}

// 0 stands both for a real zero and for a failed call. A caller that must tell them apart cannot
// use this.
int32_t CSnapFrameDriver::number(ESnapMember member, std::vector<Variant> args) {
    int32_t value = 0;
    if (call(member, std::move(args)).toI4(&value) != automation::S_OK) return 0;
    return value;
}

// A failure reads as false, which the host's waits feel: a failed IsPolling ends the wait for
// polling at once, while a failed IsDrawingStop keeps its wait going to the limit.
bool CSnapFrameDriver::truth(ESnapMember member, std::vector<Variant> args) {
    return number(member, std::move(args)) != 0;
}

// Failure is -1 rather than 0, so 0 remains usable as a handle; startOnce tests for exactly -1.
int32_t CSnapFrameDriver::SnapViewer(const SViewerStartValues& values) {
    int32_t handle = -1;
    if (call(ESnapMember::SnapViewer, ViewerStartArguments(values)).toI4(&handle) != automation::S_OK)
        return -1;
    return handle;
}

void CSnapFrameDriver::EndViewer() { call(ESnapMember::EndViewer, {}); }
void CSnapFrameDriver::RenameDialogTitle(int32_t h, const std::string& title) {
    call(ESnapMember::RenameDialogTitle, {i4(h), title});
}
void CSnapFrameDriver::Move(int32_t h, int32_t x, int32_t y) {
    call(ESnapMember::Move, {i4(h), i4(x), i4(y)});
}
void CSnapFrameDriver::SetSynchronousMode(int32_t h, int32_t mode) {
    call(ESnapMember::SetSynchronousMode, {i4(h), i4(mode)});
}
void CSnapFrameDriver::SetMultiLanguageSynchronousMode(int32_t h) {
    call(ESnapMember::SetMultiLanguageSynchronousMode, {i4(h)});
}
void CSnapFrameDriver::SetMultiLanguageAsynchronousMode(int32_t h) {
    call(ESnapMember::SetMultiLanguageAsynchronousMode, {i4(h)});
}
void CSnapFrameDriver::SetMultiLanguageTableNo(int32_t h, int32_t table) {
    call(ESnapMember::SetMultiLanguageTableNo, {i4(h), i4(table)});
}
int32_t CSnapFrameDriver::GetScreenNo(int32_t h) { return number(ESnapMember::GetScreenNo, {i4(h)}); }
int32_t CSnapFrameDriver::GetSynchronousMode(int32_t h) {
    return number(ESnapMember::GetSynchronousMode, {i4(h)});
}
int32_t CSnapFrameDriver::GetMultiLanguageTableNo(int32_t h) {
    return number(ESnapMember::GetMultiLanguageTableNo, {i4(h)});
}
int32_t CSnapFrameDriver::GetChangeScreenCounter(int32_t h) {
    return number(ESnapMember::GetChangeScreenCounter, {i4(h)});
}
bool CSnapFrameDriver::IsMultiLanguageSynchronousMode(int32_t h) {
    return truth(ESnapMember::IsMultiLanguageSynchronousMode, {i4(h)});
}
void CSnapFrameDriver::ChangeScreen(int32_t h, int32_t screen) {
    call(ESnapMember::ChangeScreen, {i4(h), i4(screen)});
}
void CSnapFrameDriver::ChangePreviousScreen(int32_t h) { call(ESnapMember::ChangePreviousScreen, {i4(h)}); }
void CSnapFrameDriver::ChangeNextScreen(int32_t h) { call(ESnapMember::ChangeNextScreen, {i4(h)}); }
bool CSnapFrameDriver::RegistScreenDevice(int32_t h) {
    return truth(ESnapMember::RegistScreenDevice, {i4(h)});
}
bool CSnapFrameDriver::IsScreenDeviceRegisted(int32_t h) {
    return truth(ESnapMember::IsScreenDeviceRegisted, {i4(h)});
}
bool CSnapFrameDriver::IsPolling(int32_t h) { return truth(ESnapMember::IsPolling, {i4(h)}); }
bool CSnapFrameDriver::IsClickState(int32_t h) { return truth(ESnapMember::IsClickState, {i4(h)}); }
bool CSnapFrameDriver::IsDrawingStop(int32_t h) { return truth(ESnapMember::IsDrawingStop, {i4(h)}); }
void CSnapFrameDriver::StartPolling(int32_t h) { call(ESnapMember::StartPolling, {i4(h)}); }
void CSnapFrameDriver::StopPolling(int32_t h) { call(ESnapMember::StopPolling, {i4(h)}); }
void CSnapFrameDriver::PauseDrawCycle(int32_t h) { call(ESnapMember::PauseDrawCycle, {i4(h)}); }
void CSnapFrameDriver::SetTimeBarHandle(int32_t h, uint32_t a, uint32_t b) {
    // The casts keep the 32 bits and change only how they read: 0xFFFFFFF0 is sent as -16.
    call(ESnapMember::SetTimeBarHandle, {i4(h), i4(static_cast<int32_t>(a)), i4(static_cast<int32_t>(b))});
}
// `deviceContext` is the key that PaintInto gets from ObjectKey, not a pointer, and the result is
// the control's own answer.
bool CSnapFrameDriver::SetAppletPixels(int32_t h, uint32_t deviceContext) {
    return truth(ESnapMember::SetAppletPixels, {i4(h), i4(static_cast<int32_t>(deviceContext))});
}

}  // namespace fastchart
