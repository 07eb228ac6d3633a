// ITollanAttachment: the late-bound driver of one action module's object. It creates the object
// by the ProgID of an installed module's record, binds the members of the contract
// (action_content.h) by name once, and calls them; every automation error is shown once and turns
// into 9427.
#pragma once

#include "tolapi/export.h"
#include "tolapi/published_tables.h"

#include "automation/dispatch_ptr.h"
#include "automation/variant.h"

#include <cstdint>
#include <string>

namespace tolapi {

class CORVANE_TOLAPI_EXPORT ITollanAttachment {
public:
    enum State : int { kNotCreated = 0, kBound = 1, kFailed = 2 };

    ITollanAttachment() = default;
    // A driver on an object made elsewhere (one reference taken, released with the driver). It has
    // no record and no bound members.
    explicit ITollanAttachment(automation::IDispatch* object);
    ~ITollanAttachment() = default;
    ITollanAttachment(const ITollanAttachment&) = delete;
    ITollanAttachment& operator=(const ITollanAttachment&) = delete;

    // Creates the object of the record's ProgID and binds the members: 1 when bound, 0 when the
    // class cannot be created (no message), is not an installed module's in-process class, or
    // lacks a required member (message 7005). A failed driver is not tried again.
    int CreateObjectInterface(const CAttachment* record);

    int32_t InitAction(int32_t controlHandle, const char* actionName);
    void SetParameter(const char* parameter);
    // 1..12 as announced, any other value 2; 9427 when the read fails.
    int16_t GetDefaultAppKind();
    int32_t ReadAction(const char* node, int16_t kind, automation::Variant* data, int16_t count);
    int32_t WriteAction(const char* node, int16_t kind, automation::Variant* data, int16_t count);
    int32_t ReadActionPtr(const char* node, int16_t kind, int32_t address, int16_t count);
    int32_t WriteActionPtr(const char* node, int16_t kind, int32_t address, int16_t count);
    int32_t ShowAction();
    void DeleteAction();
    int32_t ParameterSheet(const char* parameter, std::string* newParameter);
    int32_t ParameterSheet2(const char* parameter, std::string* newParameter,
                            const char* actionSheetName);
    bool IsParameterSheet2Spport() const;
    // 0 when member `index` is bound; otherwise message 7005 is shown and 9427 returned.
    int32_t DispIDCheck(int index);

    int GetState() const { return m_state; }
    const CAttachment& GetRecord() const { return m_record; }
    automation::IDispatch* GetDispatch() const { return m_object.get(); }

private:
    bool hasMember(int index) const;
    // Invokes member `index`; shows an error box and returns false when the call failed.
    bool invoke(int index, uint16_t kind, std::vector<automation::Variant> args,
                automation::Variant* result);
    int32_t callLong(int index, std::vector<automation::Variant> args);
    void showMissing(int index);

    CAttachment m_record{};
    int m_state = kNotCreated;
    automation::DispatchPtr m_object;
};

}  // namespace tolapi
