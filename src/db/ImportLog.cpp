/*
 * Reads and writes the import log through two stored procedures, both bound to the connection and
 * transaction given at construction.
 */
#include "db/ImportLog.h"

namespace rv {

ImportLog::ImportLog(Connection& connection, Transaction* transaction)
    : get_(connection, transaction), update_(connection, transaction)
{
    get_.SetStoredProcName("GET_IMPORT_RECORDS");
    update_.SetStoredProcName("UPDATE_IMPORT_LOG");
}

// The procedure object is kept between calls, so both parameters are set again before each
// execution and the result is read only after it.
int32_t ImportLog::Get(int32_t version, int32_t fileId)
{
    get_.ParamByName("VERSION") = Value::Int32(version);
    get_.ParamByName("FILE_ID") = Value::Int32(fileId);
    get_.ExecProc();
    return get_.OutputByName("RECORDS_WRITE").asInteger();
}

void ImportLog::Set(int32_t version, int32_t fileId, int32_t records)
{
    update_.ParamByName("VERSION") = Value::Int32(version);
    update_.ParamByName("FILE_ID") = Value::Int32(fileId);
    update_.ParamByName("RECORDS_WRITE") = Value::Int32(records);
    update_.ExecProc();
}

} // namespace rv
