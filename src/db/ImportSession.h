#pragma once
// db/ — the Firebird access layer over the OO API: connection, transactions, prepared statements,
// stored procedures and queries, each interface held by one owning handle type (FbHandle.h); the
// configuration values, the catalogue queries, and the ImportSession that the subsystems share.
// Built on support/ only.
#include "db/CfgFunc.h"
#include "db/Connection.h"
#include "db/StoredProc.h"
#include "db/Transaction.h"

#include <algorithm>
#include <cstdint>

namespace rv {

// The narrow context that the subsystems of an update share: the connection, the data transaction
// in which data files, the script and the reconciliation run, the data procedure, the database's
// configuration values, the data version being worked on, and the counters from which the progress
// bars are computed. The wizard owns one; every subsystem is constructed with it.
class ImportSession {
public:
    ImportSession() = default;
    ImportSession(const ImportSession&) = delete;
    ImportSession& operator=(const ImportSession&) = delete;

    Connection& Database() { return ibdb_; }
    const Connection& Database() const { return ibdb_; }
    // The data transaction in which data files, the script and the reconciliation run.
    Transaction& DataTransaction() { return transaction_; }
    // The procedure of the current file or phase.
    StoredProc& Procedure() { return stp_; }
    TrvConfig& Config() { return config_; }

    // Read at connect; during the run the version being imported.
    int32_t CurDataVersion() const { return curDataVersion_; }
    void SetCurDataVersion(int32_t version) { curDataVersion_ = version; }
    // The line (or row) of the current file (or phase).
    int32_t RecNo() const { return recNo_; }
    void SetRecNo(int32_t line) { recNo_ = line; }
    // Lines done of the current version, and its lines (rows of the current phase): the measure
    // of the overall bar.
    int32_t RecDone() const { return recDone_; }
    void SetRecDone(int32_t lines) { recDone_ = lines; }
    void AddRecDone(int32_t lines);
    int32_t RecTotal() const { return recTotal_; }
    void SetRecTotal(int32_t lines) { recTotal_ = lines; }

private:
    Connection ibdb_;
    Transaction transaction_{ibdb_, Transaction::Kind::Data};
    StoredProc stp_{ibdb_, &transaction_};
    TrvConfig config_;
    int32_t curDataVersion_ = 0;
    int32_t recNo_ = 0;
    int32_t recDone_ = 0;
    int32_t recTotal_ = 0;
};

// The percentage of the progress bars: how far `done` is into `total`, truncated, 0 without work.
inline int32_t ProgressPercent(double total, double done)
{
    if (total <= 0 || done <= 0)
        return 0;
    // Clamped before the conversion: a count the package states too low gives more than 100,
    // and a double out of the integer range has no defined conversion.
    return static_cast<int32_t>(std::min(100.0 / (total / done), 100.0));
}

// The 32-bit counters wrap when they add, without the undefined overflow.
inline int32_t WrappingAdd(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

inline void ImportSession::AddRecDone(int32_t lines)
{
    recDone_ = WrappingAdd(recDone_, lines);
}

// Every how many lines (or rows) a bar moves and the window gets time: 5 % of a small count, the
// given share of a large one, at least every line.
inline int32_t ProgressStep(int32_t count, int32_t threshold, double largeShare)
{
    const int32_t step
        = count <= threshold ? static_cast<int32_t>(count * 0.05) : static_cast<int32_t>(count * largeShare);
    return step == 0 ? 1 : step;
}

} // namespace rv
