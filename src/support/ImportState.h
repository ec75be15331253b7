/*
 * Numbers the stages and outcomes of a run and turns each one into its own name as text. The
 * values are written out because they leave the program as exit statuses, so renumbering one
 * changes what a calling script sees; 3 is unassigned.
 */
#pragma once
#include <cstdint>

namespace rv {

// The wizard's state; the numbers are the unattended mode's exit statuses of the final states.
enum class TImportState : uint8_t {
    isNone = 0,
    isIntro = 1,
    isDbCheck = 2,
    isImporting = 4,
    isFinished = 5,
    isFailed = 6,
    isUpToDate = 7,
    isDbOutdated = 8,
    isCancelled = 9,
    isDataTooOld = 10,
    isGroupFailed = 11,
    isScriptFailed = 12,
};

inline const char* StateName(TImportState state)
{
    // No default case, so a compiler that checks enum switches can point out a state added without
    // its name.
    switch (state) {
    case TImportState::isNone: return "isNone";
    case TImportState::isIntro: return "isIntro";
    case TImportState::isDbCheck: return "isDbCheck";
    case TImportState::isImporting: return "isImporting";
    case TImportState::isFinished: return "isFinished";
    case TImportState::isFailed: return "isFailed";
    case TImportState::isUpToDate: return "isUpToDate";
    case TImportState::isDbOutdated: return "isDbOutdated";
    case TImportState::isCancelled: return "isCancelled";
    case TImportState::isDataTooOld: return "isDataTooOld";
    case TImportState::isGroupFailed: return "isGroupFailed";
    case TImportState::isScriptFailed: return "isScriptFailed";
    }
    // Reached only by a value outside the enumerators, such as a cast 3.
    return "?";
}

} // namespace rv
