// Stock-link reconciliation after an import that reached a file entry with file id 60 or more.
#include "app/ResourceStrings.h"
#include "app/TMainFrm.h"
#include "db/Query.h"
#include "reconcile/MemData.h"

#include <ibase.h>
#include <strings.h>

namespace rv {

namespace {

// Moves DBStep at every step-th row of a phase.
class PhaseProgress {
public:
    PhaseProgress(TMainFrm& form, int32_t total, int32_t threshold, double largeFactor) : form_(form)
    {
        form_.FRecTotal = total;
        form_.FRecNo = 1;
        step_ = total <= threshold ? static_cast<int32_t>(total * 0.05) : static_cast<int32_t>(total * largeFactor);
        if (step_ == 0)
            step_ = 1;
    }
    void row()
    {
        if (form_.FRecNo % step_ == 0) {
            form_.view().SetProgress("DBStep", static_cast<int32_t>(100.0 / (double(form_.FRecTotal) / form_.FRecNo)));
            form_.view().ProcessMessages();
        }
        ++form_.FRecNo;
    }

private:
    TMainFrm& form_;
    int32_t step_ = 1;
};

// Executes one statement in the data transaction and commits; rolls back when anything fails.
void ExecStatement(TMainFrm& form, const std::string& sql)
{
    try {
        ExecSQL(form.ibdb, *form.IBOTransaction, sql);
        form.IBOTransaction->Commit();
    } catch (...) {
        form.IBOTransaction->Rollback();
        throw;
    }
}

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

} // namespace

void TMainFrm::ReconcileStockLinks()
{
    SetState(TImportState::isDbCheck);
    Query query(ibdb, IBOTransaction.get());
    TMemData memData;
    try {
        // Phase 1: the database works out the new spare-part number of every link to check.
        ExecStatement(*this, "DELETE FROM LAGER_REL_TEMP");
        FRecNo = 1;
        query.SetSQL("SELECT * FROM VIEW_CHECK_LAGER_REL ORDER BY REL_ID");
        query.Prepare();
        query.Open();
        {
            PhaseProgress progress(*this, query.RecordCount(), 40000, 0.9);
            stp->SetStoredProcName("UPDATE_LAGER_REL_ERSATZTEILNR");
            if (!IBOTransaction->InTransaction())
                IBOTransaction->StartTransaction();
            int32_t previous = 0;
            for (; !query.Eof(); query.Next()) {
                const int32_t relId = query.FieldByName("REL_ID").asInteger();
                if (relId != previous) {
                    previous = relId;
                    stp->Prepare();
                    stp->ParamByName("SCHWACKECODE") = Value::Text(query.FieldByName("SCHWACKECODE").asString());
                    stp->ParamByName("MASTERCODE") = Value::Text(query.FieldByName("MASTERCODE").asString());
                    stp->ParamByName("HPTGRPNR") = Value::Int32(query.FieldByName("HPTGRPNR").asInteger());
                    stp->ParamByName("REL_ID") = Value::Int32(relId);
                    stp->ExecProc();
                }
                progress.row();
            }
            IBOTransaction->Commit();
        }

        // Phase 2: one call per distinct master code and new number, then orphans and TYP_REL.
        view().SetProgress("DBStep", 0);
        FRecNo = 1;
        view().SetText("lblDBCheckInfo", str::ReconcileStockLinks);
        view().ProcessMessages();
        query.Close();
        query.SetSQL("SELECT * FROM LAGER_REL_TEMP ORDER BY MASTERCODE,NEW_ERSATZTEILNR");
        query.Prepare();
        query.Open();
        FLastMasterCode = "0000000";
        FLastNewPartNo = -1;
        memData.Open(FLastMasterCode, FLastNewPartNo);
        for (; !query.Eof(); query.Next())
            memData.Append(recordFrom(query));
        FLastMasterCode = memData.LastMasterCode;
        FLastNewPartNo = memData.LastNewPartNo;
        query.Close();
        {
            PhaseProgress progress(*this, static_cast<int32_t>(memData.Records().size()), 50000, 0.09);
            stp->SetStoredProcName("DELETE_LAGER_REL_DUPES");
            for (const MemDataRecord& r : memData.Records()) {
                if (r.FLAG == -1) {
                    stp->Prepare();
                    stp->ParamByName("MASTERCODE") = Value::Text(r.MASTERCODE);
                    stp->ParamByName("ERSATZTEILNR") = Value::Int32(r.NEW_ERSATZTEILNR);
                    stp->ParamByName("NEW_REL_ID") = Value::Int32(r.REL_ID);
                    stp->ExecProc();
                    IBOTransaction->Commit();
                }
                progress.row();
            }
        }
        memData.Close();
        ExecStatement(*this, "DELETE FROM LAGER_REL WHERE (REL_ID NOT IN (SELECT REL_ID FROM LAGER))");
        ExecSQL(ibdb, *IBOTransaction,
                "insert into typ_rel (rel_id, schwackecode)\n"
                "select rel_id, schwackecode from lager where rel_id in(\n"
                "select distinct(rel_id) from lager_rel where rel_id not in (select rel_id from typ_rel))");

        // Phase 3: the database refreshes the links of every article with a spare-part number.
        view().SetProgress("DBStep", 0);
        FRecNo = 1;
        view().SetText("lblDBCheckInfo", str::ReconcileArticleLinks);
        view().ProcessMessages();
        query.Close();
        query.SetSQL("SELECT ARTIKEL_ID FROM ARTIKEL WHERE ERSATZTEILNR <> 0");
        query.Prepare();
        query.Open();
        {
            PhaseProgress progress(*this, query.RecordCount(), 50000, 0.09);
            stp->SetStoredProcName("REFRESH_ART_TYP_REL");
            // The transaction already holds the TYP_REL insert; both are committed together.
            for (; !query.Eof(); query.Next()) {
                stp->Prepare();
                stp->ParamByName("ARTIKEL_ID") = Value::Int32(query.Field(0).asInteger());
                stp->ExecProc();
                progress.row();
            }
        }
        IBOTransaction->Commit();
    } catch (...) {
        view().SetProgress("DBStep", 0);
        memData.Close();
        query.Close();
        SetState(TImportState::isFailed);
        throw;
    }
}

} // namespace rv
