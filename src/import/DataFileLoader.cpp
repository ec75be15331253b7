// Loading one data file: line reader, field conversion, commits, import log and progress.
#include "import/DataFileLoader.h"

#include "app/TMainFrm.h"
#include "db/Value.h"
#include "import/MappedLineReader.h"
#include "package/FieldList.h"
#include "package/WholeNumber.h"
#include "support/Errors.h"
#include "support/Latin1.h"
#include "support/PathMap.h"

#include <cmath>

namespace rv {

namespace {

constexpr int32_t kCommitInterval = 50000;
constexpr int32_t kStepThreshold = 40000;
constexpr int32_t kResumeMargin = 5;

int32_t truncatedPercent(double total, double done)
{
    if (total <= 0 || done <= 0)
        return 0;
    return static_cast<int32_t>(100.0 / (total / done));
}

} // namespace

TDataFileLoader::TDataFileLoader(TMainFrm& form, bool inBlocks)
    : form_(form), format_(NumberFormat::FromLocale()), inBlocks_(inBlocks)
{
    for (const std::string& entry : *form_.FEntryList) {
        Descriptor d;
        d.name = Trim(FieldValue(entry, ';', 0));
        d.startText = FieldValue(entry, ';', 1);
        d.widthText = FieldValue(entry, ';', 2);
        d.typeText = FieldValue(entry, ';', 3);
        d.startOk = TryStrToInt(d.startText, d.start);
        d.widthOk = TryStrToInt(d.widthText, d.width);
        d.typeOk = TryStrToInt(d.typeText, d.type);
        descriptors_.push_back(std::move(d));
    }
}

std::string TDataFileLoader::FieldText(std::string_view line, int32_t start, int32_t width)
{
    if (start < 1)
        start = 1;
    if (width < 0 || static_cast<std::size_t>(start) > line.size())
        return {};
    std::string_view v = line.substr(static_cast<std::size_t>(start) - 1, static_cast<std::size_t>(width));
    while (!v.empty() && static_cast<unsigned char>(v.front()) <= ' ')
        v.remove_prefix(1);
    while (!v.empty() && static_cast<unsigned char>(v.back()) <= ' ')
        v.remove_suffix(1);
    return std::string(v);
}

void TDataFileLoader::setParameter(Descriptor& d, const std::string& value)
{
    if (!d.typeOk)
        StrToInt(d.typeText); // raises the conversion error of the type code
    Value& p = form_.stp->Param(d.param);
    switch (d.type) {
    case 1: p = Value::Text(value); break;
    case 2: {
        double n = 0;
        if (!LenientStrToFloat(value, format_, n))
            throw EConvertError("'" + value + "' ist kein gültiger Integerwert");
        const double t = std::trunc(n);
        if (!(t >= INT32_MIN && t <= INT32_MAX))
            throw EConvertError("'" + value + "' liegt außerhalb des Integerbereichs");
        p = Value::Int32(static_cast<int32_t>(t));
        break;
    }
    case 3: {
        const std::string w = FieldValue(value, '.', 0) + format_.decimalSeparator + FieldValue(value, '.', 1);
        double x = 0;
        if (!LenientStrToFloat(w, format_, x))
            throw EConvertError("'" + w + "' ist kein gültiger Gleitkommawert");
        p = Value::Double(x);
        break;
    }
    default: break; // other codes leave the parameter as it is
    }
}

void TDataFileLoader::ImportLine(std::string_view line)
{
    if (line.empty())
        return;
    StoredProc& stp = *form_.stp;
    stp.Prepare();
    for (Descriptor& d : descriptors_) {
        const int32_t start = d.startOk ? d.start : StrToInt(d.startText);
        const int32_t width = d.widthOk ? d.width : StrToInt(d.widthText);
        if (d.param == -2)
            d.param = stp.ParamIndex(d.name);
        if (d.param < 0)
            continue;
        const std::string value = FieldText(line, start, width);
        try {
            setParameter(d, value);
        } catch (const std::exception&) {
            // The field guard: OK passes the field over (the parameter keeps its value). The
            // lines before this one are executed first, as one call per line would have: a
            // failing one ends the file before the question is asked.
            Flush();
            if (form_.view().MessageBox(Latin1ToUtf8(std::string(line)), MsgIcon::Error, MsgButtons::OkCancel)
                != MsgResult::Ok)
                throw;
        }
    }
    if (inBlocks_) {
        if (!block_)
            block_ = std::make_unique<TBlockExecutor>(form_.ibdb, stp,
                                                      [this] { form_.SetState(TImportState::isFailed); });
        block_->Add(stp.Params());
        return;
    }
    try {
        stp.ExecProc();
    } catch (...) {
        form_.SetState(TImportState::isFailed);
        throw;
    }
}

void TDataFileLoader::Flush()
{
    if (block_)
        block_->Flush();
}

int32_t TMainFrm::GetImportRecords(int32_t version, int32_t fileId)
{
    stpGetImportRecords->ParamByName("VERSION") = Value::Int32(version);
    stpGetImportRecords->ParamByName("FILE_ID") = Value::Int32(fileId);
    stpGetImportRecords->ExecProc();
    return stpGetImportRecords->OutputByName("RECORDS_WRITE").asInteger();
}

void TMainFrm::UpdateImportRecords(int32_t version, int32_t fileId, int32_t records)
{
    stpUpdateImportRecords->ParamByName("VERSION") = Value::Int32(version);
    stpUpdateImportRecords->ParamByName("FILE_ID") = Value::Int32(fileId);
    stpUpdateImportRecords->ParamByName("RECORDS_WRITE") = Value::Int32(records);
    stpUpdateImportRecords->ExecProc();
}

void TMainFrm::LoadDataFile(const std::string& path)
{
    MappedLineReader reader(MapPath(path));
    try {
        // A logged count below 1 (a cancel before the fifth line) starts the file from its beginning.
        int32_t s = GetImportRecords(FCurDataVersion, FFileId);
        if (s < 1)
            s = 1;
        FRecNo = s;
        FRecDone += s;
        FLineCount = reader.LineCount();
        int32_t step = FLineCount <= kStepThreshold ? static_cast<int32_t>(FLineCount * 0.05)
                                                    : static_cast<int32_t>(FLineCount * 0.09);
        if (step == 0)
            step = 1;

        const bool inBlocks = Batching == LineBatching::Always
            || (Batching == LineBatching::OverNetwork && ibdb.protocol == Protocol::cpTCP_IP);
        TDataFileLoader loader(*this, inBlocks);
        int32_t i = s;
        while (i <= FLineCount && FState == TImportState::isImporting) {
            loader.ImportLine(reader.Line(i));
            const bool commitPoint = i % kCommitInterval == 0 || i == FLineCount;
            if (commitPoint || FRecNo % step == 0)
                loader.Flush(); // a block never spans a commit or a progress point
            if (commitPoint) {
                IBOTransaction->Commit();
                UpdateImportRecords(FCurDataVersion, FFileId, i);
            }
            ++i;
            if (FState == TImportState::isImporting && (FRecNo % step == 0 || FRecNo == FLineCount)) {
                view().SetProgress("SingleStep", truncatedPercent(FLineCount, FRecNo));
                view().SetProgress("AllSteps", truncatedPercent(FRecTotal, FRecDone));
                view().ProcessMessages();
            }
            ++FRecNo;
            ++FRecDone;
        }
        if (FState == TImportState::isFailed) {
            IBOTransaction->Rollback();
        } else if (FState == TImportState::isCancelled) {
            loader.Flush();
            IBOTransaction->Commit();
            UpdateImportRecords(FCurDataVersion, FFileId, i - kResumeMargin);
        }
        view().SetProgress("SingleStep", 0);
    } catch (...) {
        SetState(TImportState::isFailed);
        throw;
    }
}

void TMainFrm::ExecProcedure(const std::string& name)
{
    try {
        IBOTransaction->StartTransaction();
        stp->SetStoredProcName(name);
        stp->ExecProc();
        IBOTransaction->Commit();
    } catch (...) {
        IBOTransaction->Rollback(); // only a failing rollback passes an error on
    }
}

} // namespace rv
