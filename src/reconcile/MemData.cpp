#include "reconcile/MemData.h"

namespace rv {

void TMemData::Open(std::string lastMasterCode, int32_t lastNewPartNo)
{
    LastMasterCode = std::move(lastMasterCode);
    LastNewPartNo = lastNewPartNo;
}

MemDataRecord TMemData::Append(MemDataRecord record)
{
    record.FLAG = -1; // new record
    if (record.NEW_ERSATZTEILNR == LastNewPartNo && record.MASTERCODE == LastMasterCode)
        record.FLAG = 0; // before post: same run as the last record
    LastNewPartNo = record.NEW_ERSATZTEILNR; // after post
    LastMasterCode = record.MASTERCODE;
    return record;
}

} // namespace rv
