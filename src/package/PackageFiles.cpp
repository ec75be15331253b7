/*
 * Lists the existing files of a package by their disk paths, in the order they are found, and
 * turns such a path back into one relative to the package folder. FilesOfPackage walks versions,
 * groups and file entries, while a FileSet drops missing files and repeats.
 */
#include "package/PackageFiles.h"

#include "support/Errors.h"
#include "support/PathMap.h"

#include <filesystem>
#include <set>

namespace rv {

namespace {

class FileSet {
public:
    void add(const std::string& packagePath)
    {
        if (!FileExists(packagePath))
            return;
        // Compared after mapping, so two spellings that lead to the same disk path count as one
        // file.
        const std::string disk = MapPath(packagePath);
        if (seen_.insert(disk).second)
            files_.push_back(disk);
    }
    std::vector<std::string> Take() { return std::move(files_); }

private:
    std::set<std::string> seen_;
    std::vector<std::string> files_;
};

void addVersion(const VersionDescription& description, FileSet& files)
{
    files.add(description.Path());
    for (const char* edition : {"P", "L"})
        for (const GroupEntry& group : description.Groups(edition)) {
            if (group.Empty())
                continue;
            for (const FileEntry& file : description.Files(group))
                if (!file.Empty() && !file.dataFile.empty())
                    files.add(description.DataPath(file));
        }
    files.add(description.ScriptPath());
}

} // namespace

std::vector<std::string> FilesOfPackage(const UpdatePackage& package)
{
    FileSet files;
    files.add(package.FilePath());
    for (const VersionEntry& version : package.Versions()) {
        // Added before the description is opened, since Description may raise; the second add of
        // the same path in addVersion has no effect.
        files.add(package.Folder() + version.folder + version.descriptionFile);
        try {
            addVersion(package.Description(version), files);
        } catch (const Exception&) {
            // a description the run cannot read: its own file is listed, and the run refuses it
        }
    }
    return files.Take();
}

std::string PathInPackage(const std::string& diskPath, const std::string& packageDir)
{
    namespace fs = std::filesystem;
    // The folder is mapped because diskPath already is; the comparison itself works on the text of
    // the paths. With folder "/p", "/p/v1/a.txt" gives "v1/a.txt", while "/q/a.txt" gives
    // "../q/a.txt" and so an empty result.
    const fs::path folder = fs::path(MapPath(packageDir)).lexically_normal();
    const fs::path relative = fs::path(diskPath).lexically_normal().lexically_relative(folder);
    const std::string text = relative.generic_string();
    if (text.empty() || text == "." || text.rfind("..", 0) == 0)
        return {};
    return text;
}

} // namespace rv
