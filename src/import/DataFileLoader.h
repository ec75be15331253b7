#pragma once
#include "db/ImportLog.h"
#include "db/ImportSession.h"
#include "db/Value.h"
#include "import/BlockExecutor.h"
#include "import/LenientNumber.h"
#include "package/PackageModel.h"
#include "support/RunPort.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace rv {

class LineReader;

// A data file as a run loaded it: its path, the version, the lines loaded by this run (after the
// ones an earlier run committed) and the seconds they took.
struct LoadedFile {
    std::string file;
    int32_t version = 0;
    int64_t lines = 0;
    double seconds = 0;
};

// When the loader sends many lines per call. Measured (the default): always, in blocks as large as
// measurement found fastest: over TCP/IP as many lines as the server's limits allow (several times
// faster than a round trip per line), with the embedded engine blocks of kEmbeddedBlockLines (a
// tenth faster than a call per line; larger blocks gain nothing there). The others for measuring:
// blocks over TCP/IP only, never, or always as large as the limits allow.
enum class LineBatching {
    Measured,
    OverNetwork,
    Never,
    Always
};
inline constexpr std::size_t kEmbeddedBlockLines = 50;

// Loads one data file after the other into the database: every line is cut into the data
// procedure's parameters, as the field descriptors of the file entry say, and the procedure is
// executed once per line. Commits every 50000 lines; the import log (GET_IMPORT_RECORDS /
// UPDATE_IMPORT_LOG, one count per version and file id) lets an interrupted file resume.
// The descriptors are read once per file; a descriptor that does not convert fails at the same
// line and field as it would if it were read for every line.
class DataFileLoader {
public:
    DataFileLoader(ImportSession& session, RunPort& port);
    LineBatching Batching = LineBatching::Measured;
    NumberFormat Format; // the separators of numbers in data files (settings [Import])

    // Loads the file through the file entry's procedure, as its field descriptors say; the entry's
    // file id keys the import log under the session's current data version.
    void LoadDataFile(const std::string& path, const FileEntry& file, const std::vector<FieldDescriptor>& fields);
    // A version begins whose existing data files hold `bytes`: the stand-in measure of its progress
    // where the package does not count its lines.
    void BeginVersion(int64_t bytes)
    {
        versionBytes_ = bytes;
        versionBytesDone_ = 0;
    }
    // What the last LoadDataFile loaded: the lines of this run and the time they took.
    const LoadedFile& LastFile() const { return last_; }

    // The characters from column start (1-based) for width characters, trimmed of blanks and
    // control characters at both ends.
    static std::string FieldText(std::string_view line, int32_t start, int32_t width);
    // A field's text as the value of its type code: 1 text, 2 whole number (a decimal is cut), 3
    // number with its "." as the decimal separator. Other codes give nothing (the parameter keeps
    // its value). A number that does not convert raises EConvertError naming the text.
    static std::optional<Value> ConvertField(int32_t type, const std::string& value, const NumberFormat& format);
    // Whether the conversion loads a number field's text as it stands: a whole number is a sign and
    // digits, a decimal number a sign, digits and at most one "."; a blank field loads as 0. Any
    // other text is changed by the lenient conversion (a character dropped, a separator swapped, a
    // decimal cut, text after a second "." lost). Text fields always load as they stand.
    static bool LoadsAsWritten(int32_t type, std::string_view value);

private:
    // lineNo: the line's number in the file, by which a failure names it.
    void ImportLine(std::string_view line, int32_t lineNo);
    // Executes the lines taken but not yet sent (blocks only); before commits and progress points.
    void Flush();
    int32_t GetImportRecords(int32_t version, int32_t fileId);
    void UpdateImportRecords(int32_t version, int32_t fileId, int32_t records);

    struct Descriptor {
        FieldDescriptor field;
        int param = -2; // -2: not looked up yet, -1: the procedure has no such parameter
    };
    std::string fileName_; // of the file being loaded
    LoadedFile last_;
    void setParameter(Descriptor& d, const std::string& value);
    bool sendsBlocks() const;
    std::size_t blockLines() const; // the most lines of a block
    void loadLines(LineReader& reader, int32_t fileId, int32_t first);
    // The progress of line `line` for a reader that follows the run.
    void reportProgress(int32_t line, bool barStep);
    // The run log's line of a file: where it started, lines, commits, time and rate.
    void logFile(int32_t fileId, int32_t first, int32_t lines, int commits, std::chrono::steady_clock::duration took);

    ImportSession& session_;
    RunPort& port_;
    ImportLog importLog_; // written in the data transaction: commits with the lines it counts
    std::vector<Descriptor> descriptors_;
    bool inBlocks_ = false; // the current file goes to the server in blocks
    std::unique_ptr<BlockExecutor> block_; // made on its first line
    int32_t FLineCount = 0;
    int64_t fileBytes_ = 0;
    int64_t versionBytes_ = 0;
    int64_t versionBytesDone_ = 0; // of the files before the current one
};

} // namespace rv
