#pragma once
// reconcile/ — the stock-link reconciliation after a run that loaded spare-part numbers, with its
// in-memory table. Built on db/ and support/; shares the ImportSession and speaks through a RunPort.
#include "db/ImportSession.h"
#include "db/Query.h"
#include "reconcile/MemData.h"
#include "support/RunPort.h"

#include <cstdint>
#include <string>

namespace rv {

// The stock-link reconciliation after an import that reached a file entry with file id 60 or
// more: the stored links of the stock (LAGER_REL) are compared with the new spare-part numbers and
// adjusted, in three phases that the database's own procedures do the work of:
//   1. UPDATE_LAGER_REL_ERSATZTEILNR for every link of VIEW_CHECK_LAGER_REL (into LAGER_REL_TEMP);
//   2. DELETE_LAGER_REL_DUPES once per master code and new number, then orphans and TYP_REL;
//   3. REFRESH_ART_TYP_REL for every article with a spare-part number.
// Each phase reads its rows as a stream from a snapshot of its own, taken when the phase begins: the
// calls and commits in the data transaction never change what the phase reads, and its memory does
// not grow with the links.
class StockLinkReconciler {
public:
    StockLinkReconciler(ImportSession& session, RunPort& port);
    void ReconcileStockLinks();

private:
    void checkPartNumbers();
    void removeDuplicateLinks();
    void refreshArticleLinks();
    // The page says which phase works, its bar at the start.
    void beginPhase(const char* label);
    // Executes one statement in the data transaction and commits; rolls back when it fails.
    void execCommitted(const std::string& sql);

    ImportSession& session_;
    RunPort& port_;
    TMemData memData_;
    std::string FLastMasterCode;
    int32_t FLastNewPartNo = 0;
};

} // namespace rv
