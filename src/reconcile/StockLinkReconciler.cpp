#include "reconcile/StockLinkReconciler.h"

#include <chrono>
#include <cstdio>

#include "db/IBErrors.h"
#include "db/ImportLog.h"
#include "support/LocalTime.h"
#include "support/ResourceStrings.h"
#include "support/Text.h"

#include <ibase.h>
#include <strings.h>

namespace rv {

namespace {

// Moves DBStep at every step-th row of a phase.
class PhaseProgress {
public:
    PhaseProgress(ImportSession& session, RunPort& port, int32_t total, int32_t threshold, double largeShare)
        : session_(session), port_(port), step_(ProgressStep(total, threshold, largeShare))
    {
        session_.SetRecTotal(total);
        session_.SetRecNo(1);
    }
    void row()
    {
        if (session_.RecNo() % step_ == 0) {
            port_.ShowProgress(Control::DBStep, ProgressPercent(session_.RecTotal(), session_.RecNo()));
            port_.ProcessEvents();
        }
        session_.SetRecNo(session_.RecNo() + 1);
    }

private:
    ImportSession& session_;
    RunPort& port_;
    int32_t step_;
};

// Copies the columns of a LAGER_REL_TEMP row whose name and type match a field of the table.
MemDataRecord recordFrom(const Query& q)
{
    MemDataRecord r;
    const auto& names = q.ColumnNames();
    const auto& types = q.ColumnTypes();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const Value& v = q.Field(static_cast<int>(i));
        const unsigned type = types[i];
        auto is = [&](const char* name) { return ::strcasecmp(names[i].c_str(), name) == 0; };
        const bool integer = type == SQL_LONG;
        const bool small = type == SQL_SHORT;
        const bool text = type == SQL_VARYING || type == SQL_TEXT;
        if (is("REL_ID") && integer)
            r.REL_ID = v.asInteger();
        else if (is("MASTERCODE") && text)
            r.MASTERCODE = v.asString().substr(0, 7);
        else if (is("OLD_ERSATZTEILNR") && integer)
            r.OLD_ERSATZTEILNR = v.asInteger();
        else if (is("NEW_ERSATZTEILNR") && integer)
            r.NEW_ERSATZTEILNR = v.asInteger();
        else if (is("MAX_ANZAHL") && small)
            r.MAX_ANZAHL = static_cast<int16_t>(v.asInteger());
        else if (is("IST_ANZAHL") && small)
            r.IST_ANZAHL = static_cast<int16_t>(v.asInteger());
    }
    return r;
}

// The rows a phase works through, counted and then read one at a time from a snapshot transaction
// of their own, begun when the phase begins: what the data transaction does meanwhile (its calls,
// its commits after every call) changes nothing the phase reads, as when the rows were read whole.
class PhaseRows {
public:
    PhaseRows(Connection& connection, const std::string& from, const std::string& orderBy)
        : read_(connection, Transaction::Kind::Data), query_(connection, &read_), from_(from), orderBy_(orderBy)
    {
        read_.StartTransaction();
        query_.SetSQL("SELECT COUNT(*) " + from_);
        query_.Open();
        count_ = query_.Eof() ? 0 : query_.Field(0).asInteger();
        query_.Close();
    }
    ~PhaseRows() { read_.Rollback(); } // it only read
    PhaseRows(const PhaseRows&) = delete;
    PhaseRows& operator=(const PhaseRows&) = delete;

    int32_t Count() const { return count_; }
    // `columns` of every row, in the phase's order.
    void ForEach(const std::string& columns, const std::function<void(const Query&)>& each)
    {
        query_.SetSQL("SELECT " + columns + " " + from_ + " ORDER BY " + orderBy_);
        query_.Stream([&] { each(query_); });
    }

private:
    Transaction read_;
    Query query_;
    std::string from_, orderBy_;
    int32_t count_ = 0;
};

} // namespace

StockLinkReconciler::StockLinkReconciler(ImportSession& session, RunPort& port) : session_(session), port_(port)
{
}

void StockLinkReconciler::execCommitted(const std::string& sql)
{
    try {
        ExecSQL(session_.Database(), session_.DataTransaction(), sql);
        session_.DataTransaction().Commit();
    } catch (...) {
        session_.DataTransaction().Rollback();
        throw;
    }
}

void StockLinkReconciler::beginPhase(const char* label)
{
    port_.ShowProgress(Control::DBStep, 0);
    session_.SetRecNo(1);
    port_.ShowText(Control::lblDBCheckInfo, label);
    port_.ProcessEvents();
}

void StockLinkReconciler::ReconcileStockLinks()
{
    port_.SetState(TImportState::isDbCheck);
    const auto started = std::chrono::steady_clock::now();
    port_.Log(str::LogReconcileStart);
    try {
        checkPartNumbers();
        removeDuplicateLinks();
        refreshArticleLinks();
        port_.Log(str::Format(str::LogReconcileDone, FixedPoint(SecondsSince(started), 2)));
    } catch (...) {
        port_.ShowProgress(Control::DBStep, 0);
        memData_.Close();
        if (!port_.Stopped(std::current_exception())) // a cancel keeps the pending mark and ends as cancelled
            port_.SetState(TImportState::isFailed);
        throw;
    }
}

// Phase 1: the database works out the new spare-part number of every link to check.
void StockLinkReconciler::checkPartNumbers()
{
    execCommitted("DELETE FROM LAGER_REL_TEMP");
    session_.SetRecNo(1);
    // A link with several stock records is called once, with the values of its first row: the order
    // is total over what the call takes, so that the first row is the same in every run and on every
    // copy of the database, whatever the pages look like.
    PhaseRows rows(session_.Database(), "FROM VIEW_CHECK_LAGER_REL", "REL_ID, SCHWACKECODE, MASTERCODE, HPTGRPNR");
    PhaseProgress progress(session_, port_, rows.Count(), 40000, 0.9);
    StoredProc& stp = session_.Procedure();
    stp.SetStoredProcName("UPDATE_LAGER_REL_ERSATZTEILNR");
    if (!session_.DataTransaction().InTransaction())
        session_.DataTransaction().StartTransaction();
    int32_t previous = 0;
    rows.ForEach("REL_ID, SCHWACKECODE, MASTERCODE, HPTGRPNR", [&](const Query& row) {
        const int32_t relId = row.Field(0).asInteger();
        if (relId != previous) {
            previous = relId;
            stp.Prepare();
            stp.ParamByName("SCHWACKECODE") = Value::Text(row.Field(1).asString());
            stp.ParamByName("MASTERCODE") = Value::Text(row.Field(2).asString());
            stp.ParamByName("HPTGRPNR") = Value::Int32(row.Field(3).asInteger());
            stp.ParamByName("REL_ID") = Value::Int32(relId);
            stp.ExecProc();
        }
        progress.row();
    });
    session_.DataTransaction().Commit();
}

// Phase 2: one call per distinct master code and new number, then orphans and TYP_REL.
void StockLinkReconciler::removeDuplicateLinks()
{
    // The first link of each (master code, new number) is the one its duplicates are folded into:
    // the smallest id, not whichever the table's pages hold first, so that a run interrupted and
    // finished later (or a rehearsal on a copy) keeps the same links as one that ran through.
    beginPhase(str::ReconcileStockLinks);
    PhaseRows rows(session_.Database(), "FROM LAGER_REL_TEMP", "MASTERCODE, NEW_ERSATZTEILNR, REL_ID");
    FLastMasterCode = "0000000";
    FLastNewPartNo = -1;
    memData_.Open(FLastMasterCode, FLastNewPartNo);
    {
        PhaseProgress progress(session_, port_, rows.Count(), 50000, 0.09);
        StoredProc& stp = session_.Procedure();
        stp.SetStoredProcName("DELETE_LAGER_REL_DUPES");
        rows.ForEach("*", [&](const Query& row) {
            const MemDataRecord r = memData_.Append(recordFrom(row));
            if (r.FLAG == -1) {
                stp.Prepare();
                stp.ParamByName("MASTERCODE") = Value::Text(r.MASTERCODE);
                stp.ParamByName("ERSATZTEILNR") = Value::Int32(r.NEW_ERSATZTEILNR);
                stp.ParamByName("NEW_REL_ID") = Value::Int32(r.REL_ID);
                stp.ExecProc();
                session_.DataTransaction().Commit();
            }
            progress.row();
        });
    }
    FLastMasterCode = memData_.LastMasterCode;
    FLastNewPartNo = memData_.LastNewPartNo;
    memData_.Close();
    execCommitted("DELETE FROM LAGER_REL WHERE (REL_ID NOT IN (SELECT REL_ID FROM LAGER))");
    // Committed together with the article links of phase 3.
    ExecSQL(session_.Database(), session_.DataTransaction(),
            "insert into typ_rel (rel_id, schwackecode)\n"
            "select rel_id, schwackecode from lager where rel_id in(\n"
            "select distinct(rel_id) from lager_rel where rel_id not in (select rel_id from typ_rel))");
}

// Phase 3: the database refreshes the links of every article with a spare-part number.
void StockLinkReconciler::refreshArticleLinks()
{
    // In the order of the ids, so that the calls come in the same order in every run.
    beginPhase(str::ReconcileArticleLinks);
    PhaseRows rows(session_.Database(), "FROM ARTIKEL WHERE ERSATZTEILNR <> 0", "ARTIKEL_ID");
    {
        PhaseProgress progress(session_, port_, rows.Count(), 50000, 0.09);
        StoredProc& stp = session_.Procedure();
        stp.SetStoredProcName("REFRESH_ART_TYP_REL");
        rows.ForEach("ARTIKEL_ID", [&](const Query& row) {
            stp.Prepare();
            stp.ParamByName("ARTIKEL_ID") = Value::Int32(row.Field(0).asInteger());
            stp.ExecProc();
            progress.row();
        });
    }
    // The pending mark ends with the last commit of the work it stands for.
    ImportLog(session_.Database(), &session_.DataTransaction())
        .Set(importlog::kReconcileVersion, importlog::kReconcilePending, 0);
    session_.DataTransaction().Commit();
}

} // namespace rv
