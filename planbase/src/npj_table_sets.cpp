// The bindings of each table's members, in the column order of the schema (npj_schema.cpp).
#include "npj_table_sets.h"

namespace planbase {

// Connects each table's row members to the columns of its schema entry, so that the generic handle
// can fill and read a row without knowing its type. Each constructor names its table and then
// binds members strictly in schema order, because bind receives only an address. The addresses
// stay valid because they point into m_row, which lives as long as the set: rows are moved out of
// it and defaults assigned into it, but the object itself is not replaced.
CActionSet::CActionSet() : NpjTableSet("Action") {
    bind(&m_row.ID);
    bind(&m_row.ActionName);
    bind(&m_row.AttachmentObject);
    bind(&m_row.ActionNo);
    bind(&m_row.Parameter);
}

// The table name must keep the file's spelling, "Consumner", or the schema lookup finds nothing.
CConsumerSet::CConsumerSet() : NpjTableSet("Consumner") {
    bind(&m_row.ID);
    bind(&m_row.SyncScheduleID);
    bind(&m_row.ProvidRecordNo);
    bind(&m_row.ConsumerNodeName);
    bind(&m_row.ConsumerIPAdr);
    bind(&m_row.ConsumerDev);
    bind(&m_row.ConsumerDevCode);
    bind(&m_row.ConsumerDataPack);
    bind(&m_row.ConsumerDataKind);
    bind(&m_row.ConsumerCount);
    bind(&m_row.ConsumerFinDev);
    bind(&m_row.ConsumerFinDevCode);
    bind(&m_row.ConsumerFinDataPack);
    bind(&m_row.ConsumerFinDataKind);
}

// The members follow the columns, not the record: a member without a column is skipped, since
// binding it would shift every later member by one column.
CNodePropertySet::CNodePropertySet() : NpjTableSet("NodeProperty") {
    bind(&m_row.ID);
    bind(&m_row.IPAdr);
    bind(&m_row.SubnetMask);
    bind(&m_row.DefaultRoute);
    bind(&m_row.EditAccess);
    bind(&m_row.ReadAccess);
    bind(&m_row.WriteAccess);
    bind(&m_row.NowOperator);
    bind(&m_row.Participation);
    bind(&m_row.EXTENDED_CHG_ASCI);
    bind(&m_row.DownLoadFlag);
    bind(&m_row.PLCType);
    bind(&m_row.ScreenData);
    bind(&m_row.My);
    // Password has no column.
    bind(&m_row.SeparateLimit);
    bind(&m_row.S100Date);
    bind(&m_row.ErrorBeep);
    bind(&m_row.ErrorDisp);
    bind(&m_row.S1Date);
    bind(&m_row.S10002Date);
}

// ProtoclTime2 comes last, as in the schema, and not beside ProtoclTime.
CProjectCommonSet::CProjectCommonSet() : NpjTableSet("ProjectCommon") {
    bind(&m_row.ID);
    bind(&m_row.ProjectID);
    bind(&m_row.CharTime);
    bind(&m_row.KeepAliveTime);
    bind(&m_row.ProtoclTime);
    bind(&m_row.FrameTime);
    bind(&m_row.TCPIPTime);
    bind(&m_row.RSNetID);
    bind(&m_row.RSSubnetMask);
    bind(&m_row.BaudRate);
    bind(&m_row.PortNo);
    bind(&m_row.NpjRemotePassword);
    bind(&m_row.ProjectFlags);
    bind(&m_row.ProtoclTime2);
}

CProvidResourceSet::CProvidResourceSet() : NpjTableSet("ProvidResource") {
    bind(&m_row.ID);
    bind(&m_row.SyncScheduleID);
    bind(&m_row.ProvidRecordNo);
    bind(&m_row.ProvidAppKind);
    bind(&m_row.ProvidDev);
    bind(&m_row.ProcidAppCount);
    bind(&m_row.ProvidDevCode);
    bind(&m_row.ProvidDataPack);
    bind(&m_row.ProvidDataKind);
    bind(&m_row.ProvidCount);
    bind(&m_row.HowTo_Provid);
    bind(&m_row.RetryCount);
    bind(&m_row.RetryWaitTime);
    bind(&m_row.ConstData);
}

CSymbolSet::CSymbolSet() : NpjTableSet("Symbol") {
    bind(&m_row.ID);
    bind(&m_row.Property);
    bind(&m_row.IPAdr);
    bind(&m_row.Symbol);
    bind(&m_row.Device);
    bind(&m_row.SamplingTime);
}

// All 37 columns are bound, and none is called ID. The automatic numbering writes only a member of
// that name, so SyncScheduleID has to be set in the row before it is written.
CSyncScheduleSet::CSyncScheduleSet() : NpjTableSet("SyncSchedule") {
    bind(&m_row.SyncScheduleID);
    bind(&m_row.Validity);
    bind(&m_row.SheetName);
    bind(&m_row.PorivdNodeName);
    bind(&m_row.ProvidIPAdr);
    bind(&m_row.FirstTrigger);
    bind(&m_row.Cyclic);
    // The hour and minute columns are all bytes, so exchanging two of these lines would still
    // compile and would silently swap their values in the file.
    bind(&m_row.StartHour);
    bind(&m_row.StartMinute);
    bind(&m_row.EndHour);
    bind(&m_row.EndMinute);
    bind(&m_row.NextHour);
    bind(&m_row.NextMinute);
    bind(&m_row.SecondTrigger);
    bind(&m_row.T2Dev);
    bind(&m_row.T2DevDevCode);
    bind(&m_row.T2DataPack);
    bind(&m_row.T2DataKind);
    bind(&m_row.T2Count);
    bind(&m_row.FinishDev);
    bind(&m_row.FinishDevCode);
    bind(&m_row.FinishDataPack);
    bind(&m_row.FinishDataKind);
    bind(&m_row.FinishDevMode);
    bind(&m_row.ResultDev);
    bind(&m_row.ResultDevCode);
    bind(&m_row.ResultDataPack);
    bind(&m_row.ResultDataKind);
    bind(&m_row.ErrCodeDev);
    bind(&m_row.ErrCodeDevCode);
    bind(&m_row.ErrCodeDataPack);
    bind(&m_row.ErrCodeDataKind);
    bind(&m_row.ErrIPAdrDev);
    bind(&m_row.ErrIPAdrDevCode);
    bind(&m_row.ErrIPAdrDataPack);
    bind(&m_row.ErrIPAdrDataKind);
    bind(&m_row.TimeOut);
}

// The order is also the weight of the parts in the version number, from high to low.
CVersionSet::CVersionSet() : NpjTableSet("Version") {
    bind(&m_row.Major);
    bind(&m_row.Minor);
    bind(&m_row.Provisional);
}

}  // namespace planbase
