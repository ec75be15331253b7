#pragma once
// Every user table of a database read once, each row kept only as two 64-bit digests: of its
// primary key and of the whole row (a table without a primary key: the whole row twice). Two
// readings, before an update and after it, give the rows it added, changed and removed, in 16
// bytes a row and one read of each table; blobs read as NULL, so a change inside a blob alone goes
// unseen.
#include "db/Connection.h"
#include "support/ChangeReport.h"
#include "support/Errors.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace rv {

class DatabaseDigest {
public:
    // Reads every user table (not views, not temporary tables) in one snapshot transaction of its
    // own, which it rolls back: the database is only read.
    // `stopped` is asked every few thousand rows: true ends the reading with EDigestStopped.
    static DatabaseDigest Read(Connection& connection, const std::function<bool()>& stopped = {});

    struct Table {
        bool byKey = false;
        std::vector<std::pair<uint64_t, uint64_t>> rows; // (key digest, row digest), sorted
    };
    const std::map<std::string, Table>& Tables() const { return tables_; }
    int64_t Rows() const { return rows_; }
    double Seconds() const { return seconds_; }

private:
    std::map<std::string, Table> tables_;
    int64_t rows_ = 0;
    double seconds_ = 0;
};

// Reads every table again and compares each with its reading in `before` as soon as it is read, so
// that the second reading is never held whole: the tables whose rows differ, the most rows changed
// first (then by name); a table only one reading has counts all its rows as added or removed. The
// versions and the statements are the caller's to fill in.
ChangeReport CompareWithDatabase(const DatabaseDigest& before, Connection& connection,
                                 const std::function<bool()>& stopped = {});

// A reading that `stopped` ended (a termination signal).
class EDigestStopped : public Exception {
public:
    using Exception::Exception;
};

} // namespace rv
