// Loading one data file: line reader, field conversion, commits, import log and progress.
#include "db/IBErrors.h"
#include "import/DataFileLoader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "db/Value.h"
#include "import/LineReader.h"
#include "package/FieldList.h" // the decimal field's split at "."
#include "support/Errors.h"
#include "support/Latin1.h"
#include "support/PathMap.h"
#include "support/ResourceStrings.h"
#include "support/Text.h"

#include <cmath>

namespace rv {

namespace {

constexpr int32_t kCommitInterval = 50000;
constexpr int32_t kStepThreshold = 40000;
constexpr int32_t kResumeMargin = 5;

} // namespace

DataFileLoader::DataFileLoader(ImportSession& session, RunPort& port)
    : session_(session), port_(port), importLog_(session.Database(), &session.DataTransaction())
{
}

std::string DataFileLoader::FieldText(std::string_view line, int32_t start, int32_t width)
{
    if (start < 1)
        start = 1;
    if (width < 0 || static_cast<std::size_t>(start) > line.size())
        return {};
    return std::string(TrimControls(line.substr(static_cast<std::size_t>(start) - 1, static_cast<std::size_t>(width))));
}

std::optional<Value> DataFileLoader::ConvertField(int32_t type, const std::string& value, const NumberFormat& format)
{
    switch (static_cast<FieldType>(type)) {
    case FieldType::Text: return Value::Text(value);
    case FieldType::Integer: {
        double n = 0;
        if (!LenientStrToFloat(value, format, n))
            throw EConvertError(str::Format(str::NotAnInteger, EscapeControls(value))); // a NUL would end the text
        const double t = std::trunc(n);
        if (!(t >= INT32_MIN && t <= INT32_MAX))
            throw EConvertError(str::Format(str::OutOfIntegerRange, EscapeControls(value)));
        return Value::Int32(static_cast<int32_t>(t));
    }
    case FieldType::Float: {
        const std::string w = FieldValue(value, '.', 0) + format.decimalSeparator + FieldValue(value, '.', 1);
        double x = 0;
        if (!LenientStrToFloat(w, format, x))
            throw EConvertError(str::Format(str::NotAFloat, EscapeControls(w)));
        return Value::Double(x);
    }
    }
    return std::nullopt; // another code leaves the parameter as it is
}

bool DataFileLoader::LoadsAsWritten(int32_t type, std::string_view value)
{
    const bool number
        = type == static_cast<int32_t>(FieldType::Integer) || type == static_cast<int32_t>(FieldType::Float);
    if (!number || value.empty())
        return true;
    std::size_t i = value[0] == '-' || value[0] == '+' ? 1 : 0;
    bool digits = false, point = false;
    for (; i < value.size(); ++i) {
        const char c = value[i];
        if (c >= '0' && c <= '9')
            digits = true;
        else if (c == '.' && type == static_cast<int32_t>(FieldType::Float) && !point)
            point = true;
        else
            return false;
    }
    return digits;
}

void DataFileLoader::setParameter(Descriptor& d, const std::string& value)
{
    // A type code that is no number raises its conversion error here.
    if (std::optional<Value> converted = ConvertField(d.field.type.Value(), value, Format))
        session_.Procedure().Param(d.param) = std::move(*converted); // other codes leave the parameter as it is
}

void DataFileLoader::ImportLine(std::string_view line, int32_t lineNo)
{
    if (line.empty())
        return;
    StoredProc& stp = session_.Procedure();
    stp.Prepare();
    for (Descriptor& d : descriptors_) {
        // A start or width that is no number fails at the first line that uses it.
        const int32_t start = d.field.start.Value();
        const int32_t width = d.field.width.Value();
        if (d.param == -2)
            d.param = stp.ParamIndex(d.field.parameter);
        if (d.param < 0)
            continue;
        const std::string value = FieldText(line, start, width);
        try {
            setParameter(d, value);
        } catch (const std::exception& e) {
            // The field guard: OK passes the field over (the parameter keeps its value). The
            // lines before this one are executed first, as one call per line would have: a
            // failing one ends the file before the question is asked.
            Flush();
            if (port_.Ask(Latin1ToUtf8(std::string(line)), MsgIcon::Error, MsgButtons::OkCancel) != MsgResult::Ok) {
                if (port_.State() == TImportState::isCancelled)
                    return; // the run was cancelled while the question waited: the line is not done
                if (dynamic_cast<const EConvertError*>(&e)) // the field's name with its text
                    throw EConvertError(str::Format(str::FieldFailed, Latin1ToUtf8(d.field.parameter), e.what()));
                throw;
            }
        }
    }
    if (inBlocks_) {
        if (!block_)
            block_ = std::make_unique<BlockExecutor>(
                session_.Database(), stp,
                [this](int32_t failed) {
                    session_.SetRecNo(failed); // the cause names the line that failed
                    port_.SetState(TImportState::isFailed);
                },
                blockLines());
        block_->Add(stp.Params(), lineNo);
        return;
    }
    try {
        stp.ExecProc();
    } catch (...) {
        if (!port_.Stopped(std::current_exception()))
            port_.SetState(TImportState::isFailed);
        throw;
    }
}

void DataFileLoader::Flush()
{
    if (block_)
        block_->Flush();
}

int32_t DataFileLoader::GetImportRecords(int32_t version, int32_t fileId)
{
    return importLog_.Get(version, fileId);
}

void DataFileLoader::UpdateImportRecords(int32_t version, int32_t fileId, int32_t records)
{
    importLog_.Set(version, fileId, records);
}

bool DataFileLoader::sendsBlocks() const
{
    return Batching == LineBatching::Measured || Batching == LineBatching::Always
        || (Batching == LineBatching::OverNetwork && session_.Database().protocol == Protocol::cpTCP_IP);
}

std::size_t DataFileLoader::blockLines() const
{
    const bool embedded = session_.Database().protocol == Protocol::cpLocal;
    return Batching == LineBatching::Measured && embedded ? kEmbeddedBlockLines : SIZE_MAX;
}

void DataFileLoader::LoadDataFile(const std::string& path, const FileEntry& file,
                                  const std::vector<FieldDescriptor>& fields)
{
    session_.Procedure().SetStoredProcName(file.procedure);
    const int32_t fileId = file.id.Value();
    const std::string disk = MapPath(path);
    LineReader reader(disk);
    fileName_ = ShownPath(disk); // as the person finds it: a sealed package's own folder, not its copy
    try {
        // The log counts the lines committed: the file goes on after the last of them, so that a
        // procedure that adds a row per line never gets a line twice. A logged count below 1 (a
        // cancel before the fifth line) starts the file from its beginning.
        const int32_t logged = GetImportRecords(session_.CurDataVersion(), fileId);
        const int32_t s = logged < 1 ? 1 : WrappingAdd(logged, 1);
        session_.SetRecNo(s);
        session_.AddRecDone(s);
        FLineCount = reader.LineCount();
        std::error_code ec;
        const auto size = std::filesystem::file_size(disk, ec);
        fileBytes_ = ec ? 0 : static_cast<int64_t>(size);
        port_.Report(FileStarted{session_.CurDataVersion(), fileName_, FLineCount, s});
        descriptors_.clear();
        for (const FieldDescriptor& field : fields)
            descriptors_.push_back({field});
        block_.reset();
        inBlocks_ = sendsBlocks();
        loadLines(reader, fileId, s);
        block_.reset();
        versionBytesDone_ += fileBytes_;
        port_.ShowProgress(Control::SingleStep, 0);
    } catch (...) {
        block_.reset();
        if (!port_.Stopped(std::current_exception()))
            port_.SetState(TImportState::isFailed);
        port_.Report(FileEnded{session_.CurDataVersion(), fileName_, last_.lines, last_.seconds, "failed"});
        throw;
    }
}

void DataFileLoader::reportProgress(int32_t line, bool barStep)
{
    const int64_t fileShare = FLineCount > 0 ? fileBytes_ * line / FLineCount : 0;
    port_.Report(LoadProgress{session_.CurDataVersion(), fileName_, line, FLineCount, session_.RecDone(),
                              session_.RecTotal(), versionBytesDone_ + fileShare, versionBytes_, barStep});
}

void DataFileLoader::loadLines(LineReader& reader, int32_t fileId, int32_t first)
{
    const int32_t step = ProgressStep(FLineCount, kStepThreshold, 0.09);
    Transaction& transaction = session_.DataTransaction();
    int32_t recNo = session_.RecNo();
    int32_t i = first;
    int commits = 0;
    const auto started = std::chrono::steady_clock::now();
    last_ = {fileName_, session_.CurDataVersion(), 0, 0.0};
    // A reader that follows the run hears at least once a second how far it is, between the bars'
    // steps; the clock is read every few lines only.
    auto reported = started;
    while (i <= FLineCount && port_.State() == TImportState::isImporting) {
        ImportLine(reader.Line(i), i);
        const bool commitPoint = i % kCommitInterval == 0 || i == FLineCount;
        if (commitPoint || recNo % step == 0)
            Flush(); // a block never spans a commit or a progress point
        if (commitPoint) {
            // The position goes in with the lines it counts: a run killed while the commit is on
            // its way to the server finds either both or neither, never lines the log does not count.
            UpdateImportRecords(session_.CurDataVersion(), fileId, i);
            transaction.Commit();
            ++commits;
        }
        ++i;
        if (port_.State() == TImportState::isImporting && (recNo % step == 0 || recNo == FLineCount)) {
            port_.ShowProgress(Control::SingleStep, ProgressPercent(FLineCount, recNo));
            port_.ShowProgress(Control::AllSteps, ProgressPercent(session_.RecTotal(), session_.RecDone()));
            reportProgress(i - 1, true);
            reported = std::chrono::steady_clock::now();
            port_.ProcessEvents();
        } else if ((i & 63) == 0 && std::chrono::steady_clock::now() - reported >= std::chrono::seconds(1)) {
            reportProgress(i - 1, false);
            reported = std::chrono::steady_clock::now();
        }
        port_.Checkpoint();
        recNo = WrappingAdd(recNo, 1);
        session_.SetRecNo(recNo);
        session_.AddRecDone(1);
    }
    if (port_.State() == TImportState::isFailed) {
        transaction.Rollback();
    } else if (port_.State() == TImportState::isCancelled) {
        session_.Database().ClearCancel(); // a cancel the engine still holds would fail this commit
        Flush();
        UpdateImportRecords(session_.CurDataVersion(), fileId, i - kResumeMargin);
        transaction.Commit();
        ++commits;
        port_.Log(str::Format(str::LogCancelledAt, fileName_, std::to_string(i - 1),
                              std::to_string(std::max(i - kResumeMargin + 1, 1))));
    }
    logFile(fileId, first, i - first, commits, std::chrono::steady_clock::now() - started);
    const TImportState state = port_.State();
    port_.Report(FileEnded{session_.CurDataVersion(), fileName_, last_.lines, last_.seconds,
                           state == TImportState::isImporting       ? "loaded"
                               : state == TImportState::isCancelled ? "cancelled"
                                                                    : "failed"});
}

void DataFileLoader::logFile(int32_t fileId, int32_t first, int32_t lines, int commits,
                             std::chrono::steady_clock::duration took)
{
    const double seconds = std::chrono::duration<double>(took).count();
    last_ = {fileName_, session_.CurDataVersion(), lines, seconds};
    const std::string secondsText = FixedPoint(seconds, 2), rate = FixedPoint(seconds > 0 ? lines / seconds : 0.0, 0);
    port_.Log(str::Format(str::LogDataFile, fileName_, std::to_string(session_.CurDataVersion()),
                          std::to_string(fileId), std::to_string(first), std::to_string(lines), std::to_string(commits),
                          secondsText, rate));
}

} // namespace rv
