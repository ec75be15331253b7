// The update package as the wizard reads it, and the version gate that runs after every connect.
#include "app/TMainFrm.h"
#include "package/FieldList.h"
#include "package/IniProfile.h"
#include "package/WholeNumber.h"
#include "support/Latin1.h"

#include <cctype>

namespace rv {

std::string TMainFrm::ReadPackageValue(const std::string& section, const std::string& key)
{
    return IniProfile(FExeDir + "RVIMPORT.INI").ReadString(section, key);
}

void TMainFrm::ibdbAfterConnect(Connection& connection)
{
    int32_t dbVers = 0;
    if (!TryStrToInt(ReadPackageValue("COMMON", "DBVERS"), dbVers))
        dbVers = 0;
    FConfig->SetDatabase(&connection);
    const int32_t databaseVersion = FConfig->ReadInteger(10100, 10);
    if (databaseVersion < dbVers) {
        SetState(TImportState::isDbOutdated);
        return;
    }
    // The edition is the text configuration value 10001: "P" for the professional edition.
    const std::string edition = Trim(FConfig->ReadString(10001, "L"));
    FEdition = edition.size() == 1 && std::toupper(static_cast<unsigned char>(edition[0])) == 'P' ? "P" : "L";

    FCurDataVersion = FConfig->ReadInteger(10102, 10);
    view().SetText("lblCurDataVers1", std::to_string(FCurDataVersion));
    int32_t dataVers = 10;
    if (!TryStrToInt(ReadPackageValue("COMMON", "DATAVERS"), dataVers))
        dataVers = 10;
    if (FCurDataVersion < dataVers) {
        SetState(TImportState::isDataTooOld);
        return;
    }
    BuildVersionList();
}

void TMainFrm::BuildVersionList()
{
    view().ClearList("JvInstallLabel");
    FVersionList->clear();
    const IniProfile package(FExeDir + "RVIMPORT.INI");
    for (const std::string& entry : ReadIniList(package, "VERSIONS")) {
        if (FieldCount(entry, ';') == 0)
            continue;
        const int32_t version = StrToInt(FieldValue(entry, ';', 0));
        if (version <= FCurDataVersion)
            continue;
        FVersionList->push_back(entry);
        view().AddListLine("JvInstallLabel", Latin1ToUtf8(FieldValue(entry, ';', 0) + " " + FieldValue(entry, ';', 1)));
    }
    if (FVersionList->empty())
        SetState(TImportState::isUpToDate);
}

bool TMainFrm::LoadGroupList(std::vector<std::string>& list)
{
    FRecDone = 0;
    view().SetProgress("AllSteps", 0);
    view().ProcessMessages();
    const IniProfile description(FDescFile);
    int count = 0;
    for (std::string& entry : ReadIniList(description, FEdition, &count))
        list.push_back(std::move(entry));
    return count > 0;
}

int32_t TMainFrm::SumGroupRecords(const std::vector<std::string>& list)
{
    int32_t total = 0;
    for (const std::string& group : list) {
        const std::string count = Trim(FieldValue(group, ';', 2));
        int32_t n = 0;
        if (!TryStrToInt(count, n)) {
            if (!count.empty())
                StrToInt(count); // raises the conversion error naming the text
            n = 0;
        }
        total = static_cast<int32_t>(static_cast<uint32_t>(total) + static_cast<uint32_t>(n));
    }
    return total;
}

bool TMainFrm::LoadFileList(std::vector<std::string>& list, const std::string& section)
{
    list.clear();
    const IniProfile description(FDescFile);
    int count = 0;
    list = ReadIniList(description, section, &count);
    return count > 0;
}

void TMainFrm::LoadFieldList(const std::string& section)
{
    if (!FEntryList)
        FEntryList = std::make_unique<std::vector<std::string>>();
    FEntryList->clear();
    const IniProfile description(FDescFile);
    *FEntryList = ReadIniList(description, section);
}

} // namespace rv
