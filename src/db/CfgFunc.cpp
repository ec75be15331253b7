#include "db/CfgFunc.h"

#include "support/ResourceStrings.h"

#include "db/FBMetaInfo.h"
#include "db/IBErrors.h"
#include "support/WholeNumber.h"

namespace rv {

bool HasConfigTable(Connection& connection)
{
    TFBMetaInfo meta(connection);
    if (!meta.TableExists("SYS_CONFIG"))
        return false;
    // The table alone does not decide: the row with id 10100 and the procedure READ_CONFIG must be
    // there too, else the older procedures are used.
    if (!meta.RecordExists("SYS_CONFIG", "CFG_ID", configid::kStructureVersion))
        return false;
    return meta.ProcedureExists("READ_CONFIG");
}

std::unique_ptr<StoredProc> CreateCfgProc(Connection& connection, const std::string& name)
{
    auto proc = std::make_unique<StoredProc>(connection);
    proc->SetStoredProcName(name);
    // The call is prepared at its first use (a --check writes no configuration value); a procedure
    // the database lacks fails here, with the engine's own error.
    if (!proc->Exists())
        proc->Prepare();
    return proc;
}

int32_t ReadCfgIntValue(Connection& connection, int32_t id, int32_t defaultValue)
{
    auto p = CreateCfgProc(connection, "READ_CFGINTVALUE");
    p->ParamByName("ID") = Value::Int32(id);
    p->ParamByName("DEFVAL") = Value::Int32(defaultValue);
    p->ExecProc();
    return p->OutputByName("INTVAL").asInteger();
}

std::string ReadCfgStrValue(Connection& connection, int32_t id, const std::string& defaultValue)
{
    auto p = CreateCfgProc(connection, "READ_CFGSTRVALUE");
    p->ParamByName("ID") = Value::Int32(id);
    p->ParamByName("DEFVAL") = Value::Text(defaultValue);
    p->ExecProc();
    return p->OutputByName("STRVAL").asString();
}

void WriteCfgIntValue(Connection& connection, int32_t id, int32_t value)
{
    auto p = CreateCfgProc(connection, "WRITE_CFGINTVALUE");
    p->ParamByName("ID") = Value::Int32(id);
    p->ParamByName("INTVAL") = Value::Int32(value);
    p->ExecProc();
}

void WriteCfgStrValue(Connection& connection, int32_t id, const std::string& value)
{
    auto p = CreateCfgProc(connection, "WRITE_CFGSTRVALUE");
    p->ParamByName("ID") = Value::Int32(id);
    p->ParamByName("STRVAL") = Value::Text(value);
    p->ExecProc();
}

// With no database set, useConfigTable_ is false, so every read and write takes the older path and
// ends in this exception instead of a null pointer.
Connection& TrvConfig::connection() const
{
    if (!connection_)
        throw EIB_ConnectionError(str::NoConfigDatabase);
    return *connection_;
}

void TrvConfig::SetDatabase(Connection* connection)
{
    // The kept procedures belong to the previous connection, so they go before the pointer
    // changes. A null connection leaves the object in its initial state.
    readConfig_.reset();
    readUserConfig_.reset();
    writeConfig_.reset();
    writeUserConfig_.reset();
    useConfigTable_ = false;
    connection_ = connection;
    if (!connection_)
        return;
    useConfigTable_ = HasConfigTable(*connection_);
    if (useConfigTable_) {
        readConfig_ = CreateCfgProc(*connection_, "READ_CONFIG");
        readUserConfig_ = CreateCfgProc(*connection_, "READ_USER_CONFIG");
        writeConfig_ = CreateCfgProc(*connection_, "WRITE_CONFIG");
        writeUserConfig_ = CreateCfgProc(*connection_, "WRITE_USER_CONFIG");
    }
}

std::string TrvConfig::ReadString(int32_t id, const std::string& defaultValue)
{
    if (!useConfigTable_)
        return ReadCfgStrValue(connection(), id, defaultValue);
    readConfig_->ParamByName("CFG_ID") = Value::Int32(id);
    readConfig_->ParamByName("DEF_VALUE") = Value::Text(defaultValue);
    readConfig_->ExecProc();
    return readConfig_->OutputByName("RETURN_VALUE").asString();
}

int32_t TrvConfig::ReadInteger(int32_t id, int32_t defaultValue)
{
    if (!useConfigTable_)
        return ReadCfgIntValue(connection(), id, defaultValue);
    try {
        // The default travels as text and is parsed like a stored value: 7 is passed as "7" and
        // comes back as 7 when the procedure returns it. A failing procedure call ends in the
        // handler below just as unreadable text does; in the older scheme such an error reaches
        // the caller.
        return StrToInt(ReadString(id, std::to_string(defaultValue)));
    } catch (const std::exception& e) {
        // The table scheme yields 0 on any failure, not the default; the person learns of it.
        if (OnDroppedError)
            OnDroppedError(str::Format(str::ConfigValueUnreadable, std::to_string(id), ErrorText(e)));
        return 0;
    }
}

void TrvConfig::WriteString(int32_t id, const std::string& value)
{
    if (!useConfigTable_)
        return WriteCfgStrValue(connection(), id, value);
    writeConfig_->ParamByName("CFG_ID") = Value::Int32(id);
    writeConfig_->ParamByName("CFG_VALUE") = Value::Text(value);
    writeConfig_->ExecProc();
}

void TrvConfig::WriteInteger(int32_t id, int32_t value)
{
    if (!useConfigTable_)
        return WriteCfgIntValue(connection(), id, value);
    // 42 is stored as "42", which ReadInteger turns back into a number.
    WriteString(id, std::to_string(value));
}

} // namespace rv
