/*
 * Gathers findings into one list, in the order they are reported, and drops repeats. Errors, notes
 * and damage all pass through add, which decides whether a finding is new. The entry checks tell
 * the caller whether it may go on with the entry, while checkList reports on a whole list and
 * returns nothing. FirstDamage and FirstError search the same list afterwards.
 */
#include "package/PackageFindings.h"

#include "support/Latin1.h"
#include "support/ResourceStrings.h"
#include "support/Text.h"

#include <algorithm>

namespace rv {

void FindingList::add(const PackagePlace& place, bool isError, std::string message, int column)
{
    // The key is built from the message before the message is moved away. It leaves out isError,
    // so the first report of a message at a place sets its severity.
    if (reported_.insert(place.file + ":" + std::to_string(place.line) + ":" + std::to_string(column) + message).second)
        findings_.push_back({place.file, place.line, column, isError, std::move(message)});
}

bool FindingList::wholeNumber(const EntryText& entry, const char* what, const WholeField& field)
{
    if (field.Valid())
        return true;
    error(entry.place, str::Format(str::CheckNotWhole, what, Latin1ToUtf8(field.Text())));
    return false;
}

bool FindingList::enoughFields(const EntryText& entry, int needed)
{
    if (entry.fieldCount >= needed)
        return true;
    error(entry.place, str::Format(str::CheckTooFewFields, Latin1ToUtf8(entry.raw), std::to_string(needed)));
    return false;
}

void FindingList::damage(const PackagePlace& place, std::string message)
{
    // add may drop a repeat; without comparing sizes the flag would land on some earlier finding.
    const std::size_t before = findings_.size();
    add(place, true, std::move(message));
    if (findings_.size() > before)
        findings_.back().damage = true;
}

void FindingList::checkList(const ListSection& list, const std::string& shown, EmptyEntry empty)
{
    if (!list.count.Valid() && list.present)
        error({shown, list.countLine != 0 ? list.countLine : list.line},
              str::Format(str::CheckCountNotWhole, list.name, Latin1ToUtf8(list.count.Text())));
    for (const ListItem& beyond : list.beyondCount)
        error(
            {shown, beyond.line},
            str::Format(str::CheckKeyBeyondCount, list.name, std::to_string(beyond.key), std::to_string(list.Count())));
    const bool noEntry = std::all_of(list.items.begin(), list.items.end(), [](const ListItem& i) { return i.missing; });
    if (list.Count() > 0 && noEntry) {
        // A count and not one entry: the list was cut off, or never written.
        error({shown, list.countLine != 0 ? list.countLine : list.line},
              str::Format(str::CheckCountWithoutEntries, list.name, std::to_string(list.Count())));
        // The loop below would report the same gap a second time, from its one missing item.
        return;
    }
    // With COUNT=7 and keys 1, 2 and 5 the items are 1, 2, a gap at 3, 5 and a gap at 6. Under
    // PassedOver the gap at 3 is an error and the one at 6 a note; under Fails both are errors.
    for (std::size_t i = 0; i < list.items.size(); ++i) {
        const ListItem& item = list.items[i];
        if (!item.missing && !item.text.empty())
            continue;
        const PackagePlace place{shown, item.missing ? list.countLine : item.line};
        if (empty == EmptyEntry::Fails)
            error(place, str::Format(str::CheckEntryEmptyFails, list.name, std::to_string(item.key)));
        else if (!item.missing)
            error(place, str::Format(str::CheckEntryEmpty, list.name, std::to_string(item.key)));
        else if (i + 1 < list.items.size()) // absent keys between present ones
            error(place, str::Format(str::CheckKeysMissingInside, list.name, std::to_string(item.key)));
        else // COUNT above the last entry: nothing is lost
            note(place,
                 str::Format(str::CheckKeysMissing, list.name, std::to_string(list.Count()),
                             std::to_string(item.missingKeys), std::to_string(item.key)));
    }
}

// The pointer leads into findings_, so use it before the next add or Take.
const PackageFinding* FindingList::FirstDamage() const
{
    const auto it = std::find_if(findings_.begin(), findings_.end(), [](const PackageFinding& f) { return f.damage; });
    return it == findings_.end() ? nullptr : &*it;
}

const PackageFinding* FindingList::FirstError() const
{
    const auto it = std::find_if(findings_.begin(), findings_.end(), [](const PackageFinding& f) { return f.error; });
    return it == findings_.end() ? nullptr : &*it;
}

} // namespace rv
