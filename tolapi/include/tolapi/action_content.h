// The action-module contract: the members of a module's "<Module>.ActionContent" object that the
// driver (tollan_attachment.h) looks up by name, in its lookup order, with the required ones
// marked, and the results both sides agree on. Header only, so modules include it without linking
// the library.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tolapi::action_content {

// The ProgID of a module is its name followed by this.
inline constexpr const char* kProgIdSuffix = ".ActionContent";

// Values a module's registration may write under its class key (HKCR\CLSID\{class id}): the
// title the installed-modules table shows (text) and its access bits (number: 1 reads, 2 writes,
// 3 both). Without them a module is listed under its ProgID with access 3.
inline constexpr const char* kTitleValue = "ActionTitle";
inline constexpr const char* kAccessValue = "ActionAccess";
inline constexpr uint32_t kDefaultAccess = 3;

// Positions in the lookup order; the dispatch id of member i is kept at CAttachment::DispIds[i].
enum Member : int {
    kParameterSheet = 0,    // (text in, text out by reference) -> 32-bit; required
    kParameter = 1,         // text property, put only; required
    kDefaultAppKind = 2,    // 16-bit property, get only; required
    kInitAction = 3,        // (32-bit control handle, text action name) -> 32-bit
    kReadAction = 4,        // (text node, 16-bit kind, variant array by reference, 16-bit count)
    kReadActionPtr = 5,     // (text node, 16-bit kind, 32-bit data address, 16-bit count)
    kWriteAction = 6,       // as kReadAction; the data a node wrote to the action's device
    kWriteActionPtr = 7,    // as kReadActionPtr
    kShowAction = 8,        // () -> 32-bit
    kDeleteAction = 9,      // () ; result ignored
    kParameterSheet2 = 10,  // (text in, text out by reference, text action name) -> 32-bit
};
inline constexpr int kMemberCount = 11;

struct MemberInfo {
    const char* name;
    bool required;
};

inline constexpr MemberInfo kMembers[kMemberCount] = {
    {"ParameterSheet", true}, {"Parameter", true},        {"DefaultAppKind", true},
    {"InitAction", false},    {"ReadAction", false},      {"ReadActionPtr", false},
    {"WriteAction", false},   {"WriteActionPtr", false},  {"ShowAction", false},
    {"DeleteAction", false},  {"ParameterSheet2", false},
};

// Results of a settings sheet; anything else is an error code the editor shows.
inline constexpr int32_t kSheetConfirmed = 1;
inline constexpr int32_t kSheetCancelled = 2;

// Data kinds a module may announce; any other value is taken as kFallbackAppKind.
inline constexpr int16_t kFirstAppKind = 1;
inline constexpr int16_t kLastAppKind = 12;
inline constexpr int16_t kFallbackAppKind = 2;
constexpr int16_t acceptedAppKind(int32_t announced) {
    return announced >= kFirstAppKind && announced <= kLastAppKind ? static_cast<int16_t>(announced)
                                                                   : kFallbackAppKind;
}

// Messages and results of the host.
inline constexpr int kMissingMemberMessage = 7005;  // "%s Action Member(%s) is cannot cognition"
inline constexpr int32_t kInterfaceError = 9427;    // "ActiveX I/F Error"

}  // namespace tolapi::action_content
