// Rows of the project file to and from the binary records of the server's tables: nodes, symbols,
// actions and the project-common record.
#include "planbase/npj_images.h"

#include "fixed_fields.h"
#include "planbase/npj_tables.h"

#include <cstring>

using namespace planbase;

namespace {

// Copies planning data field by field between row structs with string members and binary records
// with fixed-width text fields. The node, symbol, action and project functions work in pairs: one
// clears the record and fills it from a row, the other reads a record back into a row. A field
// added to one half of a pair has to be added to the other, or its value is lost on the way back.
// No state is kept between calls, and a copying function returns 1, or 0 for a null argument
// before it touches the output. The helper here casts a number to the destination field's type, so
// it serves both directions.
template <class Field, class Value>
void put(Field& field, Value value) {
    field = static_cast<Field>(value);
}

}  // namespace

extern "C" {

// The caller's buffer must hold the full size, or the short size when shortForm is nonzero. The
// record carries the chosen size in its own Size member.
int CDBNodePropertyDBToBin(const CNodePropertyDB* row, CNodeProperty* out, int shortForm) {
    if (row == nullptr || out == nullptr) return 0;
    const DWORD size =
        shortForm != 0 ? tolapi::kNodePropertyShortSize : tolapi::kNodePropertyFullSize;
    // A short record's buffer may end at 88 bytes: nothing beyond is touched.
    std::memset(out, 0, size);
    // Set after the clearing, which would otherwise wipe it.
    out->Size = size;
    put(out->IPAdr, row->IPAdr);
    put(out->SubnetMask, row->SubnetMask);
    put(out->DefaultRoute, row->DefaultRoute);
    out->EditAccess = row->EditAccess;
    out->ReadAccess = row->ReadAccess;
    out->WriteAccess = row->WriteAccess;
    out->NowOperator = row->NowOperator;
    // Keeps the low byte of the row's value, so 0x0103 is stored as 3.
    put(out->Participation, row->Participation & 0xFF);
    out->EXTENDED_CHG_ASCI = row->EXTENDED_CHG_ASCI;
    // Keeps the low 16 bits, so a row value of 0x10001 is stored as 1.
    put(out->DownLoadFlag, row->DownLoadFlag & 0xFFFF);
    put(out->PLCType, row->PLCType);
    putPasswordField(out->Password, sizeof(out->Password), row->Password);
    putTextField(out->NodeName, sizeof(out->NodeName), row->My);
    put(out->S100Date, row->S100Date);
    out->ErrorBeep = row->ErrorBeep;
    out->ErrorDisp = row->ErrorDisp;
    // These members belong to the full record alone. Writing them for a short one would run past
    // the bytes cleared above, so a new member beyond the short size has to go inside this branch
    // too.
    if (shortForm == 0) {
        putTextField(out->ScreenData, sizeof(out->ScreenData), row->ScreenData);
        put(out->SeparateLimit, row->SeparateLimit);
        put(out->S1Date, row->S1Date);
        put(out->S10002Date, row->S10002Date);
    }
    return 1;
}

// Expects a full-size record: the screen text, the limit and the last two dates are read whatever
// Size says.
int CDBNodePropertyBinToDB(CNodePropertyDB* out, const CNodeProperty* record) {
    if (out == nullptr || record == nullptr) return 0;
    put(out->IPAdr, record->IPAdr);
    put(out->SubnetMask, record->SubnetMask);
    put(out->DefaultRoute, record->DefaultRoute);
    out->EditAccess = record->EditAccess;
    out->ReadAccess = record->ReadAccess;
    out->WriteAccess = record->WriteAccess;
    out->NowOperator = record->NowOperator;
    out->Participation = record->Participation;
    out->EXTENDED_CHG_ASCI = record->EXTENDED_CHG_ASCI;
    // Any nonzero flag becomes 1, so the trip through the record does not preserve other values: a
    // row holding 5 is sent as 5 and comes back as 1.
    out->DownLoadFlag = record->DownLoadFlag != 0 ? 1 : 0;
    put(out->PLCType, record->PLCType);
    // The field's width is passed along with its address, so the reader knows where the field ends
    // as well as where it starts.
    out->Password = fieldText(record->Password, sizeof(record->Password));
    out->My = fieldText(record->NodeName, sizeof(record->NodeName));
    put(out->S100Date, record->S100Date);
    out->ErrorBeep = record->ErrorBeep;
    out->ErrorDisp = record->ErrorDisp;
    out->ScreenData = fieldText(record->ScreenData, sizeof(record->ScreenData));
    put(out->SeparateLimit, record->SeparateLimit);
    put(out->S1Date, record->S1Date);
    put(out->S10002Date, record->S10002Date);
    return 1;
}

// The symbol record has a fixed length and gets no Size member here; the whole struct is cleared
// first so that bytes not assigned below are zero.
int CDBSymbolDBToBin(const CSymbolDB* row, CSymbol* out) {
    if (row == nullptr || out == nullptr) return 0;
    std::memset(out, 0, sizeof(CSymbol));
    put(out->Property, row->Property);
    put(out->IPAdr, row->IPAdr);
    putTextField(out->Name, sizeof(out->Name), row->Symbol);
    putTextField(out->Device, sizeof(out->Device), row->Device);
    put(out->SamplingTime, row->SamplingTime);
    return 1;
}

int CDBSymbolBinToDB(CSymbolDB* out, const CSymbol* record) {
    if (out == nullptr || record == nullptr) return 0;
    put(out->Property, record->Property);
    put(out->IPAdr, record->IPAdr);
    // The record calls this member Name while the row calls it Symbol; the two are the same value
    // in both directions.
    out->Symbol = fieldText(record->Name, sizeof(record->Name));
    out->Device = fieldText(record->Device, sizeof(record->Device));
    put(out->SamplingTime, record->SamplingTime);
    return 1;
}

// The action record varies in length: a fixed part followed by the parameter text. The buffer must
// have room for the fixed part, the text and one more byte for the terminator written at the end.
int CDBActionDBToBin(const CActionDB* row, CAction* out) {
    if (row == nullptr || out == nullptr) return 0;
    const int size = GetCActionSize(row);
    // Clears just the fixed part, because the text that follows is overwritten by the copy and
    // closed with its own NUL.
    std::memset(out, 0, tolapi::kActionFixedSize);
    out->Size = static_cast<DWORD>(size);
    putTextField(out->Name, sizeof(out->Name), row->ActionName);
    put(out->ActionNo, row->ActionNo);
    putTextField(out->AttachmentObject, sizeof(out->AttachmentObject), row->AttachmentObject);
    // The module number and the word after it are the server's to fill in.
    out->AttachmentNo = 0;
    out->Reserved181 = 0;
    // The text length is what remains of the record size after the fixed part. If the size exceeds
    // the fixed part by 12, then 12 bytes are copied to indexes 0 to 11 and the NUL goes to index
    // 12.
    const size_t length = static_cast<size_t>(size) - tolapi::kActionFixedSize;
    std::memcpy(out->Parameter, row->Parameter.data(), length);
    out->Parameter[length] = '\0';
    return 1;
}

int CDBActionBinToDB(CActionDB* out, const CAction* record) {
    if (out == nullptr || record == nullptr) return 0;
    out->ActionName = fieldText(record->Name, sizeof(record->Name));
    out->AttachmentObject = fieldText(record->AttachmentObject, sizeof(record->AttachmentObject));
    put(out->ActionNo, record->ActionNo);
    // The text ends at its NUL or at the record's end, whichever comes first.
    const size_t room = record->Size > offsetof(CAction, Parameter)
                            ? record->Size - offsetof(CAction, Parameter)
                            : 0;
    out->Parameter = fieldText(record->Parameter, room);
    // These two words are zeroed on the way out but kept on the way in, so a row read from a
    // record can hold values that the opposite conversion will not send.
    out->AttachmentNo = record->AttachmentNo;
    out->ExtraWord = record->Reserved181;
    return 1;
}

int CDBProjectCommonDBToBin(const CProjectCommonDB* row, CProjectCommon* out) {
    if (row == nullptr || out == nullptr) return 0;
    std::memset(out, 0, sizeof(CProjectCommon));
    // The record's length is fixed, so its Size is the struct size and does not depend on the row.
    out->Size = sizeof(CProjectCommon);
    put(out->ProjectID, row->ProjectID);
    put(out->CharTime, row->CharTime);
    put(out->KeepAliveTime, row->KeepAliveTime);
    put(out->ProtoclTime, row->ProtoclTime);
    put(out->FrameTime, row->FrameTime);
    put(out->TCPIPTime, row->TCPIPTime);
    put(out->RSNetID, row->RSNetID);
    put(out->RSSubnetMask, row->RSSubnetMask);
    out->PortNo = row->PortNo;
    put(out->BaudRate, row->BaudRate);
    putPasswordField(out->NpjRemotePassword, sizeof(out->NpjRemotePassword),
                     row->NpjRemotePassword);
    put(out->ProjectFlags, row->ProjectFlags);
    put(out->ProtoclTime2, row->ProtoclTime2);
    return 1;
}

int CDBProjectCommonBinToDB(CProjectCommonDB* out, const CProjectCommon* record) {
    if (out == nullptr || record == nullptr) return 0;
    put(out->ProjectID, record->ProjectID);
    put(out->CharTime, record->CharTime);
    put(out->KeepAliveTime, record->KeepAliveTime);
    put(out->ProtoclTime, record->ProtoclTime);
    put(out->FrameTime, record->FrameTime);
    put(out->TCPIPTime, record->TCPIPTime);
    put(out->RSNetID, record->RSNetID);
    put(out->RSSubnetMask, record->RSSubnetMask);
    out->PortNo = record->PortNo;
    put(out->BaudRate, record->BaudRate);
    // Read back with the same call as plain text fields, although it is written with the password
    // variant.
    out->NpjRemotePassword =
        fieldText(record->NpjRemotePassword, sizeof(record->NpjRemotePassword));
    put(out->ProjectFlags, record->ProjectFlags);
    put(out->ProtoclTime2, record->ProtoclTime2);
    return 1;
}

int CDBProvidResourceDBToBin(const CProvidResourceDB*, void*) {
    return 1;
}

int CDBSyncScheduleDBToBin(const CSyncScheduleDB*, void*) {
    return 0;
}

}  // extern "C"
