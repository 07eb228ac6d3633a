// The tables and columns of the network project file, spelled as the files spell them
// ("Consumner", "PorivdNodeName", "ProcidAppCount", "ProtoclTime").
#include "planbase/npj_schema.h"

#include <cstring>

namespace planbase {
namespace {

using T = NpjFieldType;

// Describes the project file's tables as compile-time data: one array of column names and types
// per table, joined to the table names in a single list that can be walked whole or searched by
// name. Each table set looks its entry up here when it is constructed and then binds its row
// members without naming columns, so the position in an array is what pairs a column with a
// member. Inserting, removing or moving a column therefore needs the same change in the matching
// constructor. The arrays are constants of static lifetime, so pointers and spans into them stay
// valid while the program runs.
constexpr NpjColumnDef kAction[] = {
    {"ID", T::Long},       {"ActionName", T::Text}, {"AttachmentObject", T::Text},
    {"ActionNo", T::Long}, {"Parameter", T::Text},
};

// SyncScheduleID and ProvidRecordNo tie a consumer to its sheet and to its item within that sheet;
// the sheet check fills both.
constexpr NpjColumnDef kConsumner[] = {
    {"ID", T::Long},
    {"SyncScheduleID", T::Short},
    {"ProvidRecordNo", T::Short},
    {"ConsumerNodeName", T::Text},
    {"ConsumerIPAdr", T::Long},
    {"ConsumerDev", T::Text},
    {"ConsumerDevCode", T::Long},
    {"ConsumerDataPack", T::Byte},
    {"ConsumerDataKind", T::Byte},
    {"ConsumerCount", T::Short},
    {"ConsumerFinDev", T::Text},
    {"ConsumerFinDevCode", T::Long},
    {"ConsumerFinDataPack", T::Byte},
    {"ConsumerFinDataKind", T::Byte},
};

// The text column My is what a node name is compared with when the download flag is set.
constexpr NpjColumnDef kNodeProperty[] = {
    {"ID", T::Long},
    {"IPAdr", T::Long},
    {"SubnetMask", T::Long},
    {"DefaultRoute", T::Long},
    {"EditAccess", T::Byte},
    {"ReadAccess", T::Byte},
    {"WriteAccess", T::Byte},
    {"NowOperator", T::Byte},
    {"Participation", T::Bool},
    {"EXTENDED_CHG_ASCI", T::Byte},
    {"DownLoadFlag", T::Bool},
    {"PLCType", T::Long},
    {"ScreenData", T::Text},
    {"My", T::Text},
    {"SeparateLimit", T::Long},
    {"S100Date", T::Long},
    {"ErrorBeep", T::Byte},
    {"ErrorDisp", T::Byte},
    {"S1Date", T::Long},
    {"S10002Date", T::Long},
};

constexpr NpjColumnDef kProjectCommon[] = {
    {"ID", T::Long},           {"ProjectID", T::Long},
    {"CharTime", T::Long},     {"KeepAliveTime", T::Long},
    {"ProtoclTime", T::Long},  {"FrameTime", T::Long},
    {"TCPIPTime", T::Long},    {"RSNetID", T::Long},
    {"RSSubnetMask", T::Long}, {"BaudRate", T::Long},
    {"PortNo", T::Short},      {"NpjRemotePassword", T::Text},
    {"ProjectFlags", T::Long}, {"ProtoclTime2", T::Long},
};

// ProvidAppKind is a Short because it carries more than the data kind: bit 0x100 marks a constant
// item, whose value is then taken from ConstData and not from ProvidDev.
constexpr NpjColumnDef kProvidResource[] = {
    {"ID", T::Long},
    {"SyncScheduleID", T::Short},
    {"ProvidRecordNo", T::Short},
    {"ProvidAppKind", T::Short},
    {"ProvidDev", T::Text},
    {"ProcidAppCount", T::Short},
    {"ProvidDevCode", T::Long},
    {"ProvidDataPack", T::Byte},
    {"ProvidDataKind", T::Byte},
    {"ProvidCount", T::Short},
    {"HowTo_Provid", T::Short},
    {"RetryCount", T::Short},
    {"RetryWaitTime", T::Long},
    {"ConstData", T::Text},
};

constexpr NpjColumnDef kSymbol[] = {
    {"ID", T::Long},     {"Property", T::Long}, {"IPAdr", T::Long},
    {"Symbol", T::Text}, {"Device", T::Text},   {"SamplingTime", T::Long},
};

// The key is SyncScheduleID, not ID, and it is a Long here but a Short in the item and consumer
// tables.
constexpr NpjColumnDef kSyncSchedule[] = {
    {"SyncScheduleID", T::Long},  {"Validity", T::Bool},         {"SheetName", T::Text},
    {"PorivdNodeName", T::Text},  {"ProvidIPAdr", T::Long},      {"FirstTrigger", T::Byte},
    {"Cyclic", T::Long},          {"StartHour", T::Byte},        {"StartMinute", T::Byte},
    {"EndHour", T::Byte},         {"EndMinute", T::Byte},        {"NextHour", T::Byte},
    {"NextMinute", T::Byte},      {"SecondTrigger", T::Byte},    {"T2Dev", T::Text},
    {"T2DevDevCode", T::Long},    {"T2DataPack", T::Byte},       {"T2DataKind", T::Byte},
    {"T2Count", T::Short},        {"FinishDev", T::Text},        {"FinishDevCode", T::Long},
    {"FinishDataPack", T::Byte},  {"FinishDataKind", T::Byte},   {"FinishDevMode", T::Short},
    {"ResultDev", T::Text},       {"ResultDevCode", T::Long},    {"ResultDataPack", T::Byte},
    {"ResultDataKind", T::Byte},  {"ErrCodeDev", T::Text},       {"ErrCodeDevCode", T::Long},
    {"ErrCodeDataPack", T::Byte}, {"ErrCodeDataKind", T::Byte},  {"ErrIPAdrDev", T::Text},
    {"ErrIPAdrDevCode", T::Long}, {"ErrIPAdrDataPack", T::Byte}, {"ErrIPAdrDataKind", T::Byte},
    {"TimeOut", T::Long},
};

// Three single bytes, so the version packs into one integer with eight bits for each part.
constexpr NpjColumnDef kVersion[] = {
    {"Major", T::Byte},
    {"Minor", T::Byte},
    {"Provisional", T::Byte},
};

// The table set constructor dereferences the result of the lookup unchecked, so each name given to
// a set must stand here in exactly the same spelling.
constexpr NpjTableDef kTables[] = {
    {"Action", true, kAction},
    {"Consumner", false, kConsumner},
    {"NodeProperty", false, kNodeProperty},
    {"ProjectCommon", false, kProjectCommon},
    {"ProvidResource", false, kProvidResource},
    {"Symbol", false, kSymbol},
    {"SyncSchedule", false, kSyncSchedule},
    {"Version", true, kVersion},
};

}  // namespace

std::span<const NpjTableDef> npjTables() {
    return kTables;
}

// Returns a pointer into the static list, which the caller must not free, or null for an unknown
// name. The comparison is case-sensitive, unlike the engine's own: "Symbol" is found, "symbol" is
// not.
const NpjTableDef* findNpjTable(const char* name) {
    // strcmp must not be given a null pointer.
    if (name == nullptr) return nullptr;
    for (const NpjTableDef& table : kTables) {
        if (std::strcmp(table.name, name) == 0) return &table;
    }
    return nullptr;
}

}  // namespace planbase
