/*
 * Drives the import of fixed-column data files from a whole wizard run down to its single helpers.
 * The loader tests write a small package into a test folder, open the wizard on it, press Finish
 * and then compare the final state, the boxes shown and the rows left in the database. The order
 * matters: package files are written before the setup is built, and scripted answers or hooks are
 * set before Finish is pressed. The remaining tests call the number conversion, the line reader
 * and the column cutter directly, with the line count also checked against a slow reference count
 * kept here.
 */
#include "WizardHarness.h"
#include "import/DataFileLoader.h"
#include "import/LenientNumber.h"
#include "import/LineReader.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

#include <random>

#include <cstdlib>

namespace rv {
namespace {

using namespace test;

// One version, one group; each file entry names its data file, procedure and field list.
struct LoaderCase {
    const char* name;
    std::vector<std::string> files; // file entries "id;caption;FILE;PROC;FIELDS"
    std::map<std::string, std::string> data;
    std::string fieldSections; // [F...] sections
    const char* locale
        = "C"; // the separators: "C" point decimal and none for thousands, "de_DE.UTF-8" the German ones, "en_US.UTF-8" the English ones
    // Handed to the test window before the run. A case that provokes two questions lists two
    // answers; one that expects a failure without a question leaves the list empty.
    std::vector<MsgResult> answers; // to the bad-field questions
    std::vector<std::string> rows; // CALL_LOG as PROC|TXT|NUM|DECVAL
    TImportState state = TImportState::isFinished;
    // Message boxes and database errors added together, so a field question answered Cancel and
    // the conversion error after it make 2.
    int boxes = 0;
};

// Renders the log as text so that a whole run compares with one vector. NULL becomes "-" and an
// empty string becomes nothing, which keeps the two apart: "LOG_ROW||0|-|" has an empty TXT, a NUM
// of 0 and a NULL DECVAL. A bar follows each value, the last one too.
std::vector<std::string> callLog(const TestDatabase& db)
{
    std::vector<std::string> rows;
    // Sorted by seq because the cases compare the order of the calls as well as their content.
    for (const Row& r : db.query("select proc, txt, num, decval from call_log order by seq")) {
        std::string line;
        for (const Value& v : r)
            line += (v.isNull() ? std::string("-") : v.asString()) + "|";
        rows.push_back(line);
    }
    return rows;
}

// An entry is parameter;start;width;type with columns counted from 1, so the fields cover columns
// 1-10, 11-16 and 17-24. Type 1 passes text, type 2 a whole number and type 3 a decimal: "1.9" in
// NUM arrives as 1, while "-0.5" in DECVAL stays -0.5.
const std::string kAll = "[F]\nCOUNT=3\n1=TXT;1;10;1\n2=NUM;11;6;2\n3=DECVAL;17;8;3\n";

TEST(Loader, TableOfCases)
{
    // In the case with two OK answers NUM is 5 after line a. ".5.5" does not convert and
    // 99999999999 does not fit, so both ask, and after OK lines b and c run with the 5 still in
    // place. The "x" of line d asks nothing, because text without digits reads as 0; hence two
    // answers for four lines. DECVAL always takes the point as decimal: with German separators
    // "1.234" in NUM is 1234, yet "12.50" in DECVAL is 12.5.
    const LoaderCase cases[] = {
        {"every kind of line break, last line without one",
         {"10;x;D.TXT;LOG_ROW;F"},
         {{"D.TXT", "a\r\nb\nc\rd\n\re"}},
         "[F]\nCOUNT=1\n1=TXT;1;10;1\n",
         "C",
         {},
         {"LOG_ROW|a|-|-|", "LOG_ROW|b|-|-|", "LOG_ROW|c|-|-|", "LOG_ROW|d|-|-|", "LOG_ROW|e|-|-|"}},
        {"empty lines are counted, not executed; blanks-only lines are executed",
         {"10;x;D.TXT;LOG_ROW;F"},
         {{"D.TXT", "a\n\n          \nb\n"}},
         kAll,
         "C",
         {},
         {"LOG_ROW|a|0|0|", "LOG_ROW||0|0|", "LOG_ROW|b|0|0|"}},
        {"columns: start 2 width 5, start 0, start past the end, negative width",
         {"10;x;D.TXT;LOG_ROW;F"},
         {{"D.TXT", "ABC\n"}},
         "[F]\nCOUNT=1\n1=TXT;2;5;1\n",
         "C",
         {},
         {"LOG_ROW|BC|-|-|"}},
        {"start 0",
         {"10;x;D.TXT;LOG_ROW;F"},
         {{"D.TXT", "ABC\n"}},
         "[F]\nCOUNT=1\n1=TXT;0;2;1\n",
         "C",
         {},
         {"LOG_ROW|AB|-|-|"}},
        {"start past the end and negative width give empty values",
         {"10;x;D.TXT;LOG_ROW;F"},
         {{"D.TXT", "ABC\n"}},
         "[F]\nCOUNT=2\n1=TXT;9;2;1\n2=NUM;1;-1;2\n",
         "C",
         {},
         {"LOG_ROW||0|-|"}},
        {"trimmed text, decimals with one and two points (point decimal, no thousands separator)",
         {"10;x;D.TXT;LOG_ROW;F"},
         {{"D.TXT",
           "  AB        12   12.50   \n"
           "x         -3    1.2.3   \n"
           "y          1.9  -0.5    \n"}},
         kAll,
         "C",
         {},
         {"LOG_ROW|AB|12|12.5|", "LOG_ROW|x|-3|1.2|", "LOG_ROW|y|1|-0.5|"}},
        {"the same with the German separators of the default settings; a point is a thousands separator",
         {"10;x;D.TXT;LOG_ROW;F"},
         {{"D.TXT",
           "AB          12  12.50  \n"
           "x         1.234  1.2.3  \n"
           "y          (3    -0.5   \n"}},
         kAll,
         "de_DE.UTF-8",
         {},
         {"LOG_ROW|AB|12|12.5|", "LOG_ROW|x|1234|1.2|", "LOG_ROW|y|3|-0.5|"}},
        {"point decimal with a comma thousands separator",
         {"10;x;D.TXT;LOG_ROW;F"},
         {{"D.TXT", "a         1,234 12.50   \n"}},
         kAll,
         "en_US.UTF-8",
         {},
         {"LOG_ROW|a|1234|12.5|"}},
        {"a parameter the procedure lacks is passed over",
         {"10;x;D.TXT;LOG_ROW;F"},
         {{"D.TXT", "abc\n"}},
         "[F]\nCOUNT=2\n1=NOPE;1;3;1\n2= txt ;1;3;1\n",
         "C",
         {},
         {"LOG_ROW|abc|-|-|"}},
        {"an empty field list executes once per non-empty line",
         {"10;x;D.TXT;NO_PARAMS;NONE"},
         {{"D.TXT", "a\n\nb\n"}},
         "",
         "C",
         {},
         {"NO_PARAMS|-|-|-|", "NO_PARAMS|-|-|-|"}},
        {"two files of the same procedure: parameters carry over",
         {"10;x;A.TXT;LOG_ROW;F", "11;y;B.TXT;LOG_ROW;FG"},
         {{"A.TXT", "first     1\n"}, {"B.TXT", "2\n"}},
         "[F]\nCOUNT=2\n1=TXT;1;10;1\n2=NUM;11;6;2\n[FG]\nCOUNT=1\n1=NUM;1;6;2\n",
         "C",
         {},
         {"LOG_ROW|first|1|-|", "LOG_ROW|first|2|-|"}},
        {"another procedure in between empties them",
         {"10;x;A.TXT;LOG_ROW;F", "11;y;B.TXT;LOG_ROW2;F", "12;z;C.TXT;LOG_ROW;FG"},
         {{"A.TXT", "first     1\n"}, {"B.TXT", "second    2\n"}, {"C.TXT", "3\n"}},
         "[F]\nCOUNT=2\n1=TXT;1;10;1\n2=NUM;11;6;2\n[FG]\nCOUNT=1\n1=NUM;1;6;2\n",
         "C",
         {},
         {"LOG_ROW|first|1|-|", "LOG_ROW2|second|2|-|", "LOG_ROW|-|3|-|"}},
        {"a bad field answered OK keeps the parameter's value and executes the line",
         {"10;x;D.TXT;LOG_ROW;F"},
         {{"D.TXT", "a         5\nb         .5.5\nc         99999999999\nd         x\n"}},
         "[F]\nCOUNT=2\n1=TXT;1;10;1\n2=NUM;11;11;2\n",
         "C",
         {MsgResult::Ok, MsgResult::Ok},
         {"LOG_ROW|a|5|-|", "LOG_ROW|b|5|-|", "LOG_ROW|c|5|-|", "LOG_ROW|d|0|-|"},
         TImportState::isFinished,
         2},
        {"a bad field answered Cancel ends the run; nothing of the file is committed",
         {"10;x;D.TXT;LOG_ROW;F"},
         {{"D.TXT", "a         5\nb         .5.5\nc         7\n"}},
         "[F]\nCOUNT=2\n1=TXT;1;10;1\n2=NUM;11;6;2\n",
         "C",
         {MsgResult::Cancel},
         {},
         TImportState::isGroupFailed,
         2 /* the question, then the conversion error */},
        {"a bad type code is a field question",
         {"10;x;D.TXT;LOG_ROW;F"},
         {{"D.TXT", "a\n"}},
         "[F]\nCOUNT=2\n1=TXT;1;10;1\n2=NUM;1;1;two\n",
         "C",
         {MsgResult::Ok},
         {"LOG_ROW|a|-|-|"},
         TImportState::isFinished,
         1},
        {"other type codes leave the parameter",
         {"10;x;D.TXT;LOG_ROW;F"},
         {{"D.TXT", "a\n"}},
         "[F]\nCOUNT=2\n1=TXT;1;10;1\n2=NUM;1;1;7\n",
         "C",
         {},
         {"LOG_ROW|a|-|-|"}},
        {"a bad start column fails the file without a question",
         {"10;x;D.TXT;LOG_ROW;F"},
         {{"D.TXT", "a\n"}},
         "[F]\nCOUNT=1\n1=TXT;one;10;1\n",
         "C",
         {},
         {},
         TImportState::isGroupFailed,
         1},
    };
    // Each case builds its own package, settings and setup, so parameters and log rows cannot leak
    // from one case into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The separators come from the settings ([Import]), named here by the convention they
        // follow; the process's own locale is set to another one and changes nothing.
        WizardSettings settings;
        // Made a std::string because == between the const char* member and a literal would compare
        // addresses, not characters.
        const std::string convention = c.locale;
        settings.DecimalSeparator = convention == "de_DE.UTF-8" ? ',' : '.';
        // '\0' stands for no thousands separator. The nested choice gives '.' for the German
        // convention, '\0' for "C" and ',' for the English one.
        settings.ThousandsSeparator = convention == "de_DE.UTF-8" ? '.' : convention == "C" ? '\0' : ',';
        ::setenv("LC_ALL", convention == "C" ? "de_DE.UTF-8" : "C", 1);
        TestPackage package;
        package.write("RVIMPORT.INI", "[VERSIONS]\nCOUNT=1\n1=90;N;V\\;V.INI\n");
        // Entries are numbered from 1 and COUNT is taken from the list, so two files give
        // "COUNT=2", "1=10;x;A.TXT;..." and "2=11;y;B.TXT;...". The section is called [G] because
        // the group entry written below refers to it by that name.
        std::string files = "[G]\nCOUNT=" + std::to_string(c.files.size()) + "\n";
        for (std::size_t i = 0; i < c.files.size(); ++i)
            files += std::to_string(i + 1) + "=" + c.files[i] + "\n";
        package.write("V/V.INI", "[P]\nCOUNT=1\n1=G;G;10\n" + files + c.fieldSections);
        for (const auto& [file, content] : c.data)
            package.write("V/" + file, content);
        // "P" matches the [P] section written above. The tests that pass the package alone write
        // their groups under [L] instead.
        UpdateSetup setup(package, false, "P", settings);
        auto& [db, w] = setup;
        // Must happen before Finish is pressed, since the questions come up during that call.
        w.view.answers.assign(c.answers.begin(), c.answers.end());
        // A failed ASSERT leaves the whole test function, so the cases after this one would not
        // run either.
        ASSERT_TRUE(w.openUpdateInfo());
        w.frm->FinishButtonClick();
        EXPECT_EQ(w.frm->State(), c.state) << StateName(w.frm->State());
        EXPECT_EQ(static_cast<int>(w.view.boxes.size() + w.view.dbErrors.size()), c.boxes);
        // Only cases with scripted answers expect the first box to be a question. The bad start
        // column also shows a box, but as a plain failure, so its buttons are not checked here.
        if (!w.view.boxes.empty() && c.answers.size()) {
            EXPECT_EQ(w.view.boxes[0].buttons, MsgButtons::OkCancel);
        }
        // The log is read after the form has closed, so it shows what lasts. For the Cancel case
        // that is nothing at all, although the first line of its file, "a" with 5, was good.
        w.frm->FormClose();
        EXPECT_EQ(callLog(db), c.rows);
    }
    ::unsetenv("LC_ALL");
}

// The user has to recognise the line in the file, so the question must show it as it was read: the
// leading blank and the two trailing blanks stay, only the line break is gone, and the Latin-1
// byte E4 appears as the UTF-8 pair C3 A4.
TEST(Loader, TheBadFieldQuestionShowsTheRawLine)
{
    TestPackage package;
    package.write("RVIMPORT.INI", "[VERSIONS]\nCOUNT=1\n1=90;N;V\\;V.INI\n");
    package.write("V/V.INI",
                  "[L]\nCOUNT=1\n1=G;G;1\n[G]\nCOUNT=1\n1=10;x;D.TXT;LOG_ROW;F\n"
                  "[F]\nCOUNT=1\n1=NUM;1;6;2\n");
    package.write("V/D.TXT", " .5.5\xE4  \r\n");
    UpdateSetup setup(package);
    auto& [db, w] = setup;
    ASSERT_TRUE(w.openUpdateInfo());
    w.frm->FinishButtonClick();
    // No answer is scripted here, so the test looks at the first box alone and says nothing about
    // how the run ends.
    ASSERT_FALSE(w.view.boxes.empty());
    EXPECT_EQ(w.view.boxes[0].text, " .5.5\xC3\xA4  ");
    EXPECT_EQ(w.view.boxes[0].icon, MsgIcon::Error);
}

// Runs the update; the line number at every point where the window was given time (the first three are
// the version and the group/file labels).
std::vector<int> finishRecordingPoints(Wizard& w)
{
    std::vector<int> points;
    // Installed before the click, because the points arise while FinishButtonClick is running.
    // Reading RecNo inside the callback catches the line number of that moment.
    w.view.onProcessMessages = [&] { points.push_back(w.frm->Subsystems().session.RecNo()); };
    w.frm->FinishButtonClick();
    // The callback holds a reference to the local vector, so it has to be removed before this
    // function returns; a later call would write into a dead object.
    w.view.onProcessMessages = nullptr;
    return points;
}

TEST(Loader, ProgressPointsAndCommits)
{
    // 120000 lines: commits after 50000, 100000 and 120000; progress every 10800 lines and at the end.
    TestPackage package;
    package.write("RVIMPORT.INI", "[VERSIONS]\nCOUNT=1\n1=90;N;V\\;V.INI\n");
    package.write("V/V.INI",
                  "[L]\nCOUNT=1\n1=G;G;120000\n[G]\nCOUNT=1\n1=10;x;D.TXT;UPDATE_IMPORT_LOG;F\n"
                  "[F]\nCOUNT=3\n1=VERSION;1;2;2\n2=FILE_ID;3;2;2\n3=RECORDS_WRITE;5;6;2\n");
    // Columns 1-2 and 3-4 both hold 99 and the last six hold 0, so the data lines name version 99
    // and file 99. They stay clear of the entry for version 90 and file 10, whose count is checked
    // at the end.
    std::string data;
    for (int i = 0; i < 120000; ++i)
        data += "9999     0\n";
    package.write("V/D.TXT", data);
    UpdateSetup setup(package);
    auto& [db, w] = setup;
    ASSERT_TRUE(w.openUpdateInfo());
    const std::vector<int> points = finishRecordingPoints(w);
    EXPECT_EQ(w.frm->State(), TImportState::isFinished);
    // Eleven multiples, 10800 to 118800, and then the end of the file. 120000 is no multiple of
    // 10800, so it has to be added by hand and cannot appear twice.
    std::vector<int> expected;
    for (int p = 10800; p <= 120000; p += 10800)
        expected.push_back(p);
    expected.push_back(120000);
    // Guards the iterator arithmetic below, which skips the three label points and would be
    // undefined on a shorter vector.
    ASSERT_GE(points.size(), 3u);
    EXPECT_EQ(std::vector<int>(points.begin() + 3, points.end()), expected);
    // The last value sent to the bar is 0: it is emptied again when the file is done.
    EXPECT_EQ(w.view.progress["SingleStep"].back(), 0);
    EXPECT_EQ(db.scalar("select records_write from import_log where version = 90 and file_id = 10"), 120000);
}

// 40000 is the last size with the fine step, 40000 / 20 = 2000. One line more gives 3600, which is
// nine hundredths of 40001 rounded down. For 19 lines a twentieth would be 0 in whole numbers, and
// the step expected is 1.
TEST(Loader, StepsForSmallAndLargeFiles)
{
    // Progress points of a file, seen through what the window is told.
    for (const auto& [lines, step] : std::vector<std::pair<int, int>>{{40000, 2000}, {40001, 3600}, {19, 1}}) {
        // The data file consists of line breaks alone. Empty lines are counted but not executed,
        // so the points can be tested without calling the procedure 40000 times.
        TestPackage package;
        package.write("RVIMPORT.INI", "[VERSIONS]\nCOUNT=1\n1=90;N;V\\;V.INI\n");
        package.write("V/V.INI", "[L]\nCOUNT=1\n1=G;G;1\n[G]\nCOUNT=1\n1=10;x;D.TXT;NO_PARAMS;F\n");
        package.write("V/D.TXT", std::string(static_cast<std::size_t>(lines), '\n'));
        UpdateSetup setup(package);
        auto& [db, w] = setup;
        ASSERT_TRUE(w.openUpdateInfo());
        const std::vector<int> points = finishRecordingPoints(w);
        // Five points are needed before indexes 3 and 4 may be read; index 3 is the first one
        // after the labels.
        ASSERT_GE(points.size(), 5u);
        EXPECT_EQ(points[3], step) << lines;
        EXPECT_EQ(points[4], 2 * step) << lines;
        EXPECT_EQ(points.back(), lines);
    }
}

TEST(LenientNumber, ExamplesInThreeLocales)
{
    // Decimal separator first, then the thousands separator, with '\0' for none. They are declared
    // before the table because its entries hold references to them.
    const NumberFormat comma{',', '.'}, point{'.', ','}, c{'.', '\0'};
    struct Case {
        const char* text;
        const NumberFormat& format;
        bool ok;
        double value;
    };
    // The format decides what a comma means: "-1,5" is -1.5 where it is the decimal separator, but
    // "1,5" is 15 where it groups thousands, as the length of a group is not checked. Stray
    // characters are passed over, so " (3" is 3 and "abc" is 0, while ",5,5" is refused.
    const Case cases[] = {
        {"12", comma, true, 12},          {"12,", comma, true, 12},     {"-1,5", comma, true, -1.5},
        {" (3", comma, true, 3},          {"1.234", comma, true, 1234}, {"", comma, true, 0},
        {",5,5", comma, false, 0},        {"--2", comma, true, 2},      {"1.234,5", comma, true, 1234.5},
        {"1,234.5", point, true, 1234.5}, {"12.50", point, true, 12.5}, {"1,5", point, true, 15},
        {"12.50", c, true, 12.5},         {"1,234", c, true, 1234},     {"abc", c, true, 0},
        {"1.2.3", c, true, 123},
    };
    for (const auto& k : cases) {
        // None of the expected values is -1, so a call that reports success without setting the
        // result fails the comparison below.
        double v = -1;
        EXPECT_EQ(LenientStrToFloat(k.text, k.format, v), k.ok) << k.text;
        if (k.ok) {
            EXPECT_DOUBLE_EQ(v, k.value) << k.text;
        }
    }
}

TEST(LineReader, LinesAndBadFiles)
{
    TempDir dir;
    // CR LF and LF CR each make one break, while a lone CR or LF is a break of its own. A last
    // line without a break still counts, but a final break opens no further line. The NUL strings
    // carry an explicit length, since a plain literal would end at the NUL.
    const std::pair<std::string, std::vector<std::string>> files[] = {
        {"a\r\nb\nc\rd\n\re", {"a", "b", "c", "d", "e"}},
        {"a\n", {"a"}},
        {"a\n\nb", {"a", "", "b"}},
        {"\r\n\r\n", {"", ""}},
        {"no break at all", {"no break at all"}},
        {std::string("nul\0byte\n", 9), {std::string("nul\0byte", 8)}},
    };
    for (const auto& [content, lines] : files) {
        dir.write("f.txt", content);
        LineReader reader(dir.file("f.txt"));
        ASSERT_EQ(reader.LineCount(), static_cast<int>(lines.size()));
        // Line numbers start at 1, the vector at 0.
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(reader.Line(static_cast<int>(i + 1)), lines[i]);
    }
    dir.write("empty.txt", "");
    // An empty file is refused on construction, just like a missing one; there is no reader with
    // zero lines.
    EXPECT_THROW(LineReader(dir.file("empty.txt")), EFileError);
    EXPECT_THROW(LineReader(dir.file("missing.txt")), EFileError);
    // Ten times the reader's 1 MiB buffer without a single break, so the line has to be put
    // together from several reads.
    dir.write("long.txt", std::string(10 * 1024 * 1024, 'x'));
    LineReader longLine(dir.file("long.txt"));
    EXPECT_EQ(longLine.LineCount(), 1);
    EXPECT_EQ(longLine.Line(1).size(), 10u * 1024 * 1024);
}

// The count by the rules, one byte after the other: what the reader's fast count must agree with.
std::size_t countByBytes(const std::string& text)
{
    std::size_t lines = 0;
    // The break character just counted, as long as the next byte could still complete a pair with
    // it.
    char pending = 0;
    bool inLine = false;
    for (const char c : text) {
        const bool pair = (pending == '\r' && c == '\n') || (pending == '\n' && c == '\r');
        // Cleared after a completed pair too, so a third break character starts a new line:
        // "\n\r\n" counts 2, and so does "\r\r\n".
        pending = 0;
        if (pair)
            continue;
        if (c == '\n' || c == '\r') {
            ++lines;
            pending = c;
            inLine = false;
        } else {
            inLine = true;
        }
    }
    // Text after the last break is a line of its own: "a\nb" gives 1 + 1.
    return lines + (inLine ? 1 : 0);
}

// Every mix of CR, LF, text and NUL bytes is counted as the rules count it, also where a pair of
// breaks falls on either side of the end of the reader's buffer (1 MiB).
TEST(LineReader, TheCountAgreesWithTheRulesEverywhere)
{
    // A fixed seed, so that a failing text turns up again on the next run.
    std::mt19937 random(815);
    const char alphabet[] = {'a', '\r', '\n', '\0', 'b'};
    for (int round = 0; round < 20000; ++round) {
        // Length 0 is included: CountLines answers 0 for an empty text, although a reader refuses
        // an empty file.
        std::string text(std::uniform_int_distribution<std::size_t>(0, 24)(random), 'a');
        for (char& c : text)
            c = alphabet[std::uniform_int_distribution<int>(0, 4)(random)];
        ASSERT_EQ(LineReader::CountLines(text.data(), text.size()), countByBytes(text))
            << ::testing::PrintToString(text);
    }
    TempDir dir;
    const std::size_t buffer = 1 << 20;
    for (const std::string& tail : {"\r\nb", "\n\rb\n", "\r\r\n", "\n"}) {
        // For a tail of CR LF these lengths put the pair on the last two bytes of the first
        // buffer, then split it with CR as the last byte and LF as the first of the next buffer,
        // then put it wholly into the second buffer.
        for (const std::size_t before : {buffer - 2, buffer - 1, buffer}) {
            const std::string text = std::string(before, 'x') + tail;
            dir.write("f.txt", text);
            LineReader reader(dir.file("f.txt"));
            EXPECT_EQ(static_cast<std::size_t>(reader.LineCount()), countByBytes(text)) << before << " " << tail.size();
        }
    }
}

// A reader that keeps the first columns only: long lines come back cut, every break as the whole
// reader sees it, also where a pair of breaks falls on either side of a buffer's end.
TEST(LineReader, KeepingTheFirstColumnsOfLongLines)
{
    TempDir dir;
    const std::string mega(3 * 1024 * 1024 + 1, 'y'); // crosses the buffer's end several times
    const std::pair<std::string, std::vector<std::string>> files[] = {
        {"abcdefgh\r\nij\nklmnopq", {"abcd", "ij", "klmn"}},
        {"x" + mega + "\r\nshort\n", {"xyyy", "shor"}},
        {"x" + mega + "\n\r" + mega + "\r\n\r\n", {"xyyy", "yyyy", ""}},
        {"x" + mega, {"xyyy"}},
        {std::string("ab\0cdef\n", 8), {std::string("ab\0c", 4)}},
    };
    for (const auto& [content, lines] : files) {
        dir.write("f.txt", content);
        LineReader reader(dir.file("f.txt"));
        // Set before the first read, so that it already applies to the first line.
        reader.KeepAtMost(4);
        std::vector<std::string> read;
        // The loop ends on an empty optional, not on an empty line: the third file ends with a
        // line of length 0 that must still be collected. The views are copied into strings before
        // the next read.
        while (const std::optional<std::string_view> line = reader.ReadNext())
            read.emplace_back(*line);
        // Some contents are megabytes long, so a failure prints just the first 20 bytes.
        EXPECT_EQ(read, lines) << content.substr(0, 20);
    }
}

// Columns count from 1 and a start of 0 is taken as 1 without shortening the width, hence "AB" for
// 0 and 2. A field running past the end is cut. In the last example columns 2-8 hold blanks, AB, a
// blank, a tab and a control character, and trimming removes everything but AB.
TEST(Loader, FieldText)
{
    EXPECT_EQ(DataFileLoader::FieldText("ABC", 2, 5), "BC");
    EXPECT_EQ(DataFileLoader::FieldText("ABC", 0, 2), "AB");
    EXPECT_EQ(DataFileLoader::FieldText("ABC", 9, 2), "");
    EXPECT_EQ(DataFileLoader::FieldText("ABC", 1, -1), "");
    EXPECT_EQ(DataFileLoader::FieldText("x  AB \t\x01y", 2, 7), "AB");
}

} // namespace
} // namespace rv
