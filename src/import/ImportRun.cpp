// The import run: every pending version, its groups and files, its script, its initialisation
// procedures and its new data version; then the reconciliation.
#include "app/ResourceStrings.h"
#include "app/TMainFrm.h"
#include "db/FBMetaInfo.h"
#include "package/FieldList.h"
#include "package/WholeNumber.h"
#include "support/Latin1.h"
#include "support/PathMap.h"
#include "support/Text.h"

#include <cstdio>
#include <ctime>

namespace rv {

namespace {

// A time of day in the locale's long time format.
std::string longTime(std::chrono::system_clock::time_point t)
{
    const std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    ::localtime_r(&tt, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, "%X", &tm);
    return buf;
}

std::string format(const char* pattern, const std::string& value)
{
    std::string out = pattern;
    const auto p = out.find("%s");
    return p == std::string::npos ? out : out.replace(p, 2, value);
}

// The catalogue keeps unquoted names in upper case; the run names its initialisation procedures in
// lower case. A procedure counts as present under either spelling, and is called by the one found.
std::string presentProcedure(TFBMetaInfo& meta, const std::string& name)
{
    if (meta.ProcedureExists(name))
        return name;
    const std::string upper = UpperAscii(name);
    return meta.ProcedureExists(upper) ? upper : std::string();
}

} // namespace

void TMainFrm::JvWizardFinishButtonClick()
{
    FStartTime = std::chrono::system_clock::now();
    FRecTotal = 0;
    FRecNo = 0;
    std::size_t versionIndex = 0;
    bool reconcile = false;

    SetState(TImportState::isImporting);
    while (versionIndex < FVersionList->size() && FState == TImportState::isImporting) {
        const std::string entry = (*FVersionList)[versionIndex];
        const std::string version = FieldValue(entry, ';', 0);
        view().SetText("lblImportVers", Latin1ToUtf8(str::ImportVersionStart + version + str::ImportVersionStarted));
        view().SetText("lblImportCaption", Latin1ToUtf8(FieldValue(entry, ';', 1)));
        FCurDataVersion = StrToInt(version);
        const std::string folder = FExeDir + FieldValue(entry, ';', 2);
        FDescFile = folder + FieldValue(entry, ';', 3);

        try {
            std::vector<std::string> groups;
            if (!LoadGroupList(groups)) {
                SetState(TImportState::isGroupFailed);
            } else {
                FRecTotal = SumGroupRecords(groups);
                for (std::size_t g = 0; g < groups.size() && FState == TImportState::isImporting; ++g) {
                    view().SetText("lblImportGroup", Latin1ToUtf8(FieldValue(groups[g], ';', 0)));
                    view().ProcessMessages();
                    std::vector<std::string> files;
                    if (!LoadFileList(files, FieldValue(groups[g], ';', 1)))
                        continue;
                    for (std::size_t f = 0; f < files.size() && FState == TImportState::isImporting; ++f) {
                        const std::string& file = files[f];
                        stp->SetStoredProcName(FieldValue(file, ';', 3));
                        FDataFile = FieldValue(file, ';', 2);
                        view().SetText("lblImportInfo", Latin1ToUtf8(FieldValue(file, ';', 1) + " " + FDataFile));
                        view().ProcessMessages();
                        FFileId = StrToInt(FieldValue(file, ';', 0));
                        if (FFileId >= 60)
                            reconcile = true;
                        LoadFieldList(FieldValue(file, ';', 4));
                        if (FileExists(folder + FDataFile))
                            LoadDataFile(folder + FDataFile);
                    }
                }
            }
        } catch (...) {
            SetState(TImportState::isGroupFailed);
            throw;
        }

        if (FState == TImportState::isImporting) {
            const std::string script = folder + "update.sql";
            if (FileExists(script)) {
                if (version == "95") {
                    TFBMetaInfo meta(ibdb);
                    if (meta.TableExists("EBAY_PART_MAPPING"))
                        ExecScript(script);
                } else {
                    ExecScript(script);
                }
            }
            {
                TFBMetaInfo meta(ibdb);
                for (const char* name :
                     {"init_all_ebay_shop_mapping", "init_all_ebay_titel_mapping", "init_all_ebay_versand_mappping"}) {
                    const std::string present = presentProcedure(meta, name);
                    if (!present.empty())
                        ExecProcedure(present);
                }
            }
            FConfig->WriteInteger(10102, FCurDataVersion);
        }
        ++versionIndex;
    }

    if (FState == TImportState::isImporting && reconcile) {
        SetState(TImportState::isDbCheck);
        ReconcileStockLinks();
    }
    if (FState == TImportState::isDbCheck || FState == TImportState::isImporting) {
        FEndTime = std::chrono::system_clock::now();
        view().SetText("lblStartTime", format(str::StartTime, longTime(FStartTime)));
        view().SetText("lblEndTime", format(str::EndTime, longTime(FEndTime)));
        SetState(TImportState::isFinished);
    }
}

} // namespace rv
