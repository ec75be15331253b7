#pragma once
#include "package/PackageModel.h"

#include <set>
#include <string>
#include <vector>

namespace rv {

// One finding of the check of a package: an error is what would make the run (as the unattended
// mode gives it) fail, or not load what the package's files hold; a note is everything else worth a
// look.
struct PackageFinding {
    std::string file;
    int line = 0; // from 1; 0 for the file as a whole
    int column = 0; // of a data line's field, from 1; 0 for none
    bool error = true;
    std::string message;
    // An error that shows the file is not what its maker wrote (cut short in transit, no profile
    // text): no reading of it can be trusted, so the run refuses the package before comparing.
    bool damage = false;
};

// How the run treats an empty entry of a list: versions and groups pass it over (what it stood for
// is never loaded), file entries and field descriptors fail their conversion.
enum class EmptyEntry {
    PassedOver,
    Fails
};

// The findings of a check, each reported once however many ways of the run lead to it (two
// editions, two groups), with the checks of lists and entries that the package file and the
// description files share.
class FindingList {
public:
    void add(const PackagePlace& place, bool isError, std::string message, int column = 0);
    void error(const PackagePlace& place, std::string message, int column = 0)
    {
        add(place, true, std::move(message), column);
    }
    void note(const PackagePlace& place, std::string message) { add(place, false, std::move(message)); }
    void damage(const PackagePlace& place, std::string message);

    // A whole number of an entry, or an error naming what it should be.
    bool wholeNumber(const EntryText& entry, const char* what, const WholeField& field);
    bool enoughFields(const EntryText& entry, int needed);
    // What the run reads of a description file's list and what it leaves unread or trips over.
    // `shown`: the list's file, by its name on disk.
    void checkList(const ListSection& list, const std::string& shown, EmptyEntry empty);

    const std::vector<PackageFinding>& Findings() const { return findings_; }
    std::vector<PackageFinding> Take() { return std::move(findings_); }
    // The first error, or nullptr.
    const PackageFinding* FirstError() const;
    // The first damage, or nullptr.
    const PackageFinding* FirstDamage() const;

private:
    std::vector<PackageFinding> findings_;
    std::set<std::string> reported_;
};

} // namespace rv
