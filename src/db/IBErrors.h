#pragma once
#include "support/Errors.h"

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace rv {

// An error reported by the database server: its first status code (ERRCODE), the server's message
// lines, the SQL error lines (SQLCODE and its text) and the text of the statement concerned.
class EIB_ISCError : public Exception {
public:
    EIB_ISCError(int32_t errcode, std::vector<std::string> errorMessage, std::vector<std::string> sqlMessage,
                 std::vector<std::string> sql);
    int32_t ERRCODE;
    int32_t SQLCODE = 0;
    std::vector<std::string> ErrorMessage;
    std::vector<std::string> SQLMessage;
    std::vector<std::string> SQL;
    std::vector<int32_t> Codes; // every code of the status vector, ERRCODE first
    // The arguments of the vector, each with the code it belongs to: what tells errors apart in
    // every version and language of the engine, where the message text does not.
    struct Argument {
        int32_t code = 0;
        std::string text; // a string argument
        int64_t number = 0; // a number argument
        bool isNumber = false;
        int osError = 0; // the operating system's error number (errno), 0 for none
    };
    std::vector<Argument> Arguments;
    bool Has(int32_t code) const;
    // The first number argument of `code` (given as a number or as its digits), 0 when it has none.
    int64_t NumberOf(int32_t code) const;
    bool HasText(int32_t code, const std::string& text) const;
    bool HasOsError(int error) const;
};

// The access layer's own connection failure (an operation that needs a connection without one).
class EIB_ConnectionError : public Exception {
public:
    using Exception::Exception;
};

namespace isc {
constexpr int32_t io_error = 335544344;
constexpr int32_t unavailable = 335544375;
constexpr int32_t login = 335544472;
constexpr int32_t prcnotdef = 335544511; // procedure not defined
constexpr int32_t lock_conflict = 335544345;
constexpr int32_t deadlock = 335544336;
constexpr int32_t update_conflict = 335544451;
constexpr int32_t no_dup = 335544349;
constexpr int32_t unique_key_violation = 335544665;
constexpr int32_t network_error = 335544721;
constexpr int32_t concurrent_transaction = 335544878; // its number argument: the holder's transaction
constexpr int32_t wrong_backup_state = 335544832; // a request the engine's backup state does not allow
// "Database is already in the physical backup mode": a BEGIN BACKUP the header refuses (its code in
// the status vector under "unsuccessful metadata update")
constexpr int32_t already_in_backup = 336068825;
constexpr int32_t net_read_err = 335544726;
constexpr int32_t net_write_err = 335544727;
constexpr int32_t already_opened = 335545107; // a file another process's embedded engine holds
constexpr int32_t att_shutdown = 335544856; // the connection was shut down (aborted)
constexpr int32_t conn_lost = 335544648;
constexpr int32_t no_priv = 335544352;
constexpr int32_t read_only_database = 335544765;
constexpr int32_t wirecrypt_incompatible = 335545064;
constexpr int32_t shutdown = 335544528; // the database is shut down
constexpr int32_t obj_in_use = 335544453; // "object ... is in use": another connection holds it
constexpr int32_t gbak_db_in_use = 336330985; // the restore could not drop a database another connection uses
// Why a restore could not read its backup. (336330835, "Exiting before completion due to errors",
// ends every failing restore and says nothing of its cause.)
constexpr int32_t gbak_unexp_eof = 336330802; // the backup ends too early
constexpr int32_t gbak_read_error = 336330972; // the backup could not be read to its end
constexpr int32_t gbak_inv_bkup_ver = 336330796; // a backup format this engine does not know
constexpr int32_t gbak_inv_bkup_ver2 = 336331096;
constexpr int32_t gbak_missing_bkup_desc = 336330797; // no backup description: not a backup
constexpr int32_t gbak_bkup_corrupt = 336331019;
constexpr int32_t gbak_invalid_data = 336331094;
constexpr int32_t gbak_invalid_metadata = 336331093;
constexpr int32_t cancelled = 335544794; // a statement cancelled through the engine (a termination signal)
} // namespace isc

// The connection to the server is gone (a network error, a cut or aborted link): the run cannot
// go on with it.
bool IsConnectionLost(const std::exception_ptr& error);
// The engine's disk, or this machine's, is full: the operating system's own error number in the
// status vector or a system error, whatever language the message is in.
bool IsOutOfSpace(const std::exception_ptr& error);

// The full text of an error for the person and the run log, in UTF-8: the server's message lines
// and SQL error lines, or the program's own message.
std::string ErrorText(const std::exception& error);
std::string ErrorText(const std::exception_ptr& error);
// A statement stopped by a cancel through the engine: the run ends as cancelled, not as failed.
bool IsCancel(const std::exception_ptr& error);

} // namespace rv
