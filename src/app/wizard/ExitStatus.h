#pragma once

namespace rv {

// The program's exit statuses besides the state numbers of a run's end (0 finished, 1 up to date,
// and the failed states). The console modes and the window end with them.
constexpr int kExitUsage = 2;
constexpr int kExitNoConnection = 3;
constexpr int kExitPackageUnreadable = 4; // before any change: the package file or a version entry
constexpr int kExitBackupFailed = 5; // the backup before an update, or a restore: nothing was changed
constexpr int kExitCancelled = 9; // as the state isCancelled
constexpr int kExitRunGuard = 13; // another run holds the database: nothing was changed
constexpr int kExitSealBroken = 14; // the package's seal does not hold, or a required one is missing

} // namespace rv
