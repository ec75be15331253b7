#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace rv {

// A row of the in-memory table of the stock-link reconciliation. FLAG is -1 for the first record
// of each run of records with equal MASTERCODE and NEW_ERSATZTEILNR, 0 for the others.
struct MemDataRecord {
    int32_t REL_ID = 0;
    std::string MASTERCODE;
    int32_t OLD_ERSATZTEILNR = 0;
    int32_t NEW_ERSATZTEILNR = 0;
    int16_t MAX_ANZAHL = 0;
    int16_t IST_ANZAHL = 0;
    int16_t FLAG = 0;
};

// The mark table of the reconciliation: the flag rules applied to each record as it is posted, in
// the order the records come. It keeps no record, only what the rules compare the next one with:
// a run of millions of links needs no more memory than one of ten.
class TMemData {
public:
    // Starts with the "previous record" values that make the first record a first of its run.
    void Open(std::string lastMasterCode = "0000000", int32_t lastNewPartNo = -1);
    // Posts a record: new-record, before-post and after-post rules in that order. Returns it with
    // its FLAG.
    MemDataRecord Append(MemDataRecord record);
    void Close() { Open(); }

    std::string LastMasterCode;
    int32_t LastNewPartNo = -1;
};

} // namespace rv
