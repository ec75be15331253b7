#pragma once
#include "db/StoredProc.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace rv {

// The configuration values the wizard reads and writes, by id.
namespace configid {
constexpr int32_t kEdition = 10001; // text: "P" for the professional edition
constexpr int32_t kStructureVersion = 10100; // the database's structure version
constexpr int32_t kDataVersion = 10102; // the database's data version
} // namespace configid

// The older configuration procedures (READ_CFGINTVALUE ...), one prepared call each.
bool HasConfigTable(Connection& connection);
std::unique_ptr<StoredProc> CreateCfgProc(Connection& connection, const std::string& name);
int32_t ReadCfgIntValue(Connection& connection, int32_t id, int32_t defaultValue);
std::string ReadCfgStrValue(Connection& connection, int32_t id, const std::string& defaultValue);
void WriteCfgIntValue(Connection& connection, int32_t id, int32_t value);
void WriteCfgStrValue(Connection& connection, int32_t id, const std::string& value);

// Configuration values of the database by integer id, through the configuration table scheme
// (READ_CONFIG ..., values as text) when the database has it, else the older procedures.
// Writes run on the default transaction and are permanent when the call returns.
class TrvConfig {
public:
    void SetDatabase(Connection* connection);
    int32_t ReadInteger(int32_t id, int32_t defaultValue);
    std::string ReadString(int32_t id, const std::string& defaultValue);
    void WriteInteger(int32_t id, int32_t value);
    void WriteString(int32_t id, const std::string& value);
    bool UseConfigTable() const { return useConfigTable_; }
    // Told of a read error that yields 0 instead of failing (a warning for the person).
    std::function<void(const std::string&)> OnDroppedError;

private:
    Connection& connection() const;
    Connection* connection_ = nullptr;
    bool useConfigTable_ = false;
    std::unique_ptr<StoredProc> readConfig_, readUserConfig_, writeConfig_, writeUserConfig_;
};

} // namespace rv
