// ITollanAttachment: creates an installed action module's object by ProgID, binds the contract's
// members by name and calls them late-bound, turning automation errors into one box and 9427.
#include "tolapi/tollan_attachment.h"

#include "tolapi/action_content.h"
#include "tolapi/environment.h"
#include "tolapi/error_texts.h"
#include "tolapi/message_boxes.h"

#include "automation/class_registry.h"
#include "automation/dispatch.h"
#include "automation/result_codes.h"

#include "platform/message_box.h"
#include "platform/text_format.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace tolapi {

namespace ac = action_content;
using automation::DispParams;
using automation::Variant;

namespace {

// True when `path` names a file inside `folder` once both are resolved (links, "..").
bool liesUnder(const std::string& path, const std::string& folder) {
    // The error_code overloads turn an unresolvable path into false instead of an exception.
    std::error_code ec;
    const auto file = std::filesystem::weakly_canonical(path, ec);
    if (ec) return false;
    const auto root = std::filesystem::weakly_canonical(folder, ec);
    // An empty root has no parts to compare, so without this test any file would count as lying
    // inside it.
    if (ec || root.empty()) return false;
    auto f = file.begin();
    // Compares whole path parts, not characters: with the folder /opt/mod, the file
    // /opt/modules/x.so fails at "modules", although the text begins alike.
    for (auto r = root.begin(); r != root.end(); ++r, ++f) {
        if (r->empty()) continue;  // a trailing separator
        if (f == file.end() || *f != *r) return false;
    }
    return f != file.end();
}

// The ProgID text of a record (the field need not be terminated).
std::string progIdOf(const CAttachment& record) {
    return std::string(record.ProgID, strnlen(record.ProgID, sizeof(record.ProgID)));
}

void showTopMost(const std::string& text) {
    platform::MessageBox(0, text, program_invocation_short_name,
                         platform::MB_OK | platform::MB_TOPMOST);
}

}  // namespace

ITollanAttachment::ITollanAttachment(automation::IDispatch* object) : m_object(object) {
    // -1 marks a member as unknown. Until CreateObjectInterface fills in the ids, hasMember is
    // false for every index, even when an object was passed in here.
    for (auto& id : m_record.DispIds) id = static_cast<DWORD>(-1);
}

int ITollanAttachment::CreateObjectInterface(const CAttachment* record) {
    if (m_state == kBound) return 1;
    // A failure is final for this object: later calls return 0 at once, without new boxes or
    // another load. A null record changes no state, so a later call with a record can still bind.
    if (m_state == kFailed || record == nullptr) return 0;
    // Kept as a copy because showMissing needs the ProgID later, and the ids found below are
    // stored in it.
    m_record = *record;
    const std::string progId = progIdOf(m_record);

    // Only in-process classes whose library lies in the installed modules' folder are loaded: a
    // registration pointing elsewhere is not one of the system's action modules.
    automation::ClassEntry entry;
    // The order matters: `entry` is read only after a successful lookup, and the library's
    // location is tested before createObject is called.
    if (progId.empty() || automation::FAILED(automation::lookupClass(progId, &entry)) ||
        entry.kind != automation::ServerKind::InProcess ||
        !liesUnder(entry.path, CEnvironment().GetAttachmentDir())) {
        m_state = kFailed;
        return 0;
    }
    automation::DispatchPtr object;
    if (automation::FAILED(automation::createObject(progId, &object)) || !object) {
        m_state = kFailed;
        return 0;
    }
    bool refused = false;
    // Goes on after a missing required member, so each one gets its own box before the binding is
    // refused. A missing optional member just keeps the unknown id, which the wrappers test
    // through hasMember.
    for (int i = 0; i < ac::kMemberCount; ++i) {
        const automation::DISPID id = object->GetIDOfName(ac::kMembers[i].name);
        m_record.DispIds[i] = static_cast<DWORD>(id);
        if (id == automation::DISPID_UNKNOWN && ac::kMembers[i].required) {
            ResErrorBox(tolapiStrings(), ac::kMissingMemberMessage, progId.c_str(),
                        ac::kMembers[i].name);
            refused = true;
        }
    }
    if (refused) {
        m_state = kFailed;
        return 0;
    }
    // Handed over only when every required member was found. On refusal the local pointer releases
    // the new object on return.
    m_object = std::move(object);
    m_state = kBound;
    return 1;
}

// The gate for every late-bound call. It covers an unbound object and an index out of range, and
// treats both -1 and -2 as absent.
bool ITollanAttachment::hasMember(int index) const {
    if (!m_object || index < 0 || index >= ac::kMemberCount) return false;
    const auto id = static_cast<int32_t>(m_record.DispIds[index]);
    return id != -1 && id != -2;
}

void ITollanAttachment::showMissing(int index) {
    ResErrorBox(tolapiStrings(), ac::kMissingMemberMessage, progIdOf(m_record).c_str(),
                ac::kMembers[index].name);
}

// Returns 0 when the member can be called, so callers write "if code, return code". An absent
// member shows a box on each call; an index out of range gives the same error without a box, since
// there is no name to show.
int32_t ITollanAttachment::DispIDCheck(int index) {
    if (hasMember(index)) return 0;
    if (index >= 0 && index < ac::kMemberCount) showMissing(index);
    return ac::kInterfaceError;
}

// The caller must have passed hasMember or DispIDCheck first, because m_object and the index are
// used here unchecked. Returns false after showing one box, so callers need not report the error
// again.
bool ITollanAttachment::invoke(int index, uint16_t kind, std::vector<Variant> args,
                               Variant* result) {
    DispParams params;
    params.args = std::move(args);
    automation::ErrorInfo error;
    const auto id = static_cast<automation::DISPID>(m_record.DispIds[index]);
    const automation::HRESULT hr = m_object->Invoke(id, kind, params, result, &error);
    if (automation::SUCCEEDED(hr)) return true;
    const char* member = ac::kMembers[index].name;
    // An exception raised by the module brings its own source, description and code. Any other
    // failure gets the system's text and the HRESULT in hex, so 80020005h ends the box as
    // "#80020005h".
    if (hr == automation::DISP_E_EXCEPTION) {
        showTopMost(platform::formatText("%s.%s %s #%xh",
                                         {error.source.c_str(), member, error.description.c_str(),
                                          static_cast<uint32_t>(error.code)}));
    } else {
        const std::string system = automation::errorText(hr);
        showTopMost(platform::formatText("%s %s #%xh",
                                         {member, system.c_str(), static_cast<uint32_t>(hr)}));
    }
    return false;
}

// kInterfaceError means that the call itself failed. A 0 may be the module's own answer or stand
// for a result that can't be converted to a number.
int32_t ITollanAttachment::callLong(int index, std::vector<Variant> args) {
    Variant result;
    if (!invoke(index, automation::DISPATCH_METHOD, std::move(args), &result))
        return ac::kInterfaceError;
    int32_t value = 0;
    if (automation::FAILED(result.toI4(&value))) return 0;  // a module that returns nothing
    return value;
}

int32_t ITollanAttachment::InitAction(int32_t controlHandle, const char* actionName) {
    // An absent InitAction counts as success: 0 and no box.
    if (!hasMember(ac::kInitAction)) return 0;
    return callLong(ac::kInitAction,
                    {Variant(controlHandle), Variant(actionName ? actionName : "")});
}

void ITollanAttachment::SetParameter(const char* parameter) {
    if (!hasMember(ac::kParameter)) return;
    invoke(ac::kParameter, automation::DISPATCH_PROPERTYPUT, {Variant(parameter ? parameter : "")},
           nullptr);
}

// Reports an absent member without a box. A value that can't be converted is taken as 0, and it
// too goes through acceptedAppKind.
int16_t ITollanAttachment::GetDefaultAppKind() {
    if (!hasMember(ac::kDefaultAppKind)) return ac::kInterfaceError;
    Variant result;
    if (!invoke(ac::kDefaultAppKind, automation::DISPATCH_PROPERTYGET, {}, &result))
        return ac::kInterfaceError;
    int32_t value = 0;
    if (automation::FAILED(result.toI4(&value))) value = 0;
    return ac::acceptedAppKind(value);
}

int32_t ITollanAttachment::ReadAction(const char* node, int16_t kind, Variant* data,
                                      int16_t count) {
    if (const int32_t code = DispIDCheck(ac::kReadAction)) return code;
    // Takes the place of a null `data`, since the by-reference argument needs a real Variant that
    // lives until the call returns. With a non-null `data`, the module works on the caller's
    // Variant directly.
    Variant none;
    return callLong(ac::kReadAction, {Variant(node ? node : ""), Variant(kind),
                                      Variant::byRef(data ? *data : none), Variant(count)});
}

int32_t ITollanAttachment::WriteAction(const char* node, int16_t kind, Variant* data,
                                       int16_t count) {
    if (const int32_t code = DispIDCheck(ac::kWriteAction)) return code;
    Variant none;
    return callLong(ac::kWriteAction, {Variant(node ? node : ""), Variant(kind),
                                       Variant::byRef(data ? *data : none), Variant(count)});
}

int32_t ITollanAttachment::ReadActionPtr(const char* node, int16_t kind, int32_t address,
                                         int16_t count) {
    if (const int32_t code = DispIDCheck(ac::kReadActionPtr)) return code;
    return callLong(ac::kReadActionPtr,
                    {Variant(node ? node : ""), Variant(kind), Variant(address), Variant(count)});
}

int32_t ITollanAttachment::WriteActionPtr(const char* node, int16_t kind, int32_t address,
                                          int16_t count) {
    if (const int32_t code = DispIDCheck(ac::kWriteActionPtr)) return code;
    return callLong(ac::kWriteActionPtr,
                    {Variant(node ? node : ""), Variant(kind), Variant(address), Variant(count)});
}

int32_t ITollanAttachment::ShowAction() {
    // Unlike DeleteAction, a missing member is reported with a box and an error code.
    if (const int32_t code = DispIDCheck(ac::kShowAction)) return code;
    return callLong(ac::kShowAction, {});
}

void ITollanAttachment::DeleteAction() {
    // Does nothing when the member is absent or nothing is bound. The object stays held and bound
    // after the call.
    if (!hasMember(ac::kDeleteAction)) return;
    invoke(ac::kDeleteAction, automation::DISPATCH_METHOD, {}, nullptr);
}

int32_t ITollanAttachment::ParameterSheet(const char* parameter, std::string* newParameter) {
    if (!hasMember(ac::kParameterSheet)) return ac::kInterfaceError;
    // Starts as an empty string, so the module receives a string by reference to fill in.
    Variant out{std::string()};
    const int32_t result =
        callLong(ac::kParameterSheet, {Variant(parameter ? parameter : ""), Variant::byRef(out)});
    // Runs even if the call failed; `out` then normally still holds the empty string, so the
    // caller should look at the result before using the text. When the member is absent,
    // newParameter is left untouched.
    if (newParameter && automation::FAILED(out.toText(newParameter))) newParameter->clear();
    return result;
}

// Works like ParameterSheet, with the sheet name as a third argument. It doesn't fall back to
// ParameterSheet when the module lacks this member; it returns kInterfaceError without a box.
int32_t ITollanAttachment::ParameterSheet2(const char* parameter, std::string* newParameter,
                                           const char* actionSheetName) {
    if (!hasMember(ac::kParameterSheet2)) return ac::kInterfaceError;
    Variant out{std::string()};
    const int32_t result =
        callLong(ac::kParameterSheet2, {Variant(parameter ? parameter : ""), Variant::byRef(out),
                                        Variant(actionSheetName ? actionSheetName : "")});
    if (newParameter && automation::FAILED(out.toText(newParameter))) newParameter->clear();
    return result;
}

// Gives a meaningful answer only after CreateObjectInterface has returned 1; before that it is
// false.
bool ITollanAttachment::IsParameterSheet2Spport() const {
    return hasMember(ac::kParameterSheet2);
}

}  // namespace tolapi
