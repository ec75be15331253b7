/*
 * Checks the text rules that reading a package rests on: splitting entries into fields, converting
 * whole numbers, and looking up keys in profile files. The tests go from single strings up to
 * whole list sections, where listTexts reduces a list to its texts so that gaps can be compared
 * along with entries. Apart from one path that does not exist, profiles are built from text in
 * memory. The tests share no state and can run in any order.
 */
#include "package/FieldList.h"
#include "package/IniProfile.h"
#include "package/PackageModel.h"
#include "support/WholeNumber.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

namespace rv {
namespace {

// The entries of a list section as the run reads them.
std::vector<std::string> listTexts(const IniProfile& ini, const std::string& section)
{
    std::vector<std::string> texts;
    for (const ListItem& item : ReadListSection(ini, section).items)
        texts.push_back(item.text);
    return texts;
}

// One text with its expected field count and first four fields. Fields past the count are expected
// empty too, so only the count tells "a" (1) from "a;" (2).
struct FieldRow {
    std::string text;
    int count;
    std::string f0, f1, f2, f3;
};

// An empty text has no fields; the other rows have one more than their separators, so ";" gives
// two empty ones. Blanks are kept as content. An index below zero or past the end gives an empty
// string.
TEST(FieldList, CountsAndValuesAsTheEntriesAreRead)
{
    const FieldRow rows[] = {
        {"", 0, "", "", "", ""},       {"a", 1, "a", "", "", ""},  {"a;b;c", 3, "a", "b", "c", ""},
        {";x", 2, "", "x", "", ""},    {"a;", 2, "a", "", "", ""}, {";", 2, "", "", "", ""},
        {"a;;c", 3, "a", "", "c", ""}, {" ", 1, " ", "", "", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE("text '" + r.text + "'");
        EXPECT_EQ(FieldCount(r.text, ';'), r.count);
        EXPECT_EQ(FieldValue(r.text, ';', 0), r.f0);
        EXPECT_EQ(FieldValue(r.text, ';', 1), r.f1);
        EXPECT_EQ(FieldValue(r.text, ';', 2), r.f2);
        EXPECT_EQ(FieldValue(r.text, ';', 3), r.f3);
        EXPECT_EQ(FieldValue(r.text, ';', -1), "");
    }
    EXPECT_EQ(FieldValue("12.50", '.', 0), "12");
    EXPECT_EQ(FieldValue("12.50", '.', 1), "50");
    EXPECT_EQ(FieldValue("12", '.', 1), "");
}

TEST(FieldList, BlankAndBackslash)
{
    EXPECT_TRUE(IsBlank(""));
    EXPECT_TRUE(IsBlank("   "));
    EXPECT_FALSE(IsBlank("\t"));
    EXPECT_EQ(AddBackslash(""), "\\");
    EXPECT_EQ(AddBackslash("C:\\Daten"), "C:\\Daten\\");
    EXPECT_EQ(AddBackslash("C:\\Daten\\"), "C:\\Daten\\");
    EXPECT_EQ(AddBackslash("  "), "  \\");
    EXPECT_EQ(AddBackslash("C:\\Daten\\ "), "C:\\Daten\\ \\");
}

// Leading blanks and one sign are accepted, and a $, x or 0x after the sign switches to hex: -$10
// is -16. A leading zero does not mean octal, so 007 is 7.
TEST(WholeNumber, ConvertsAsThePackageFilesWriteThem)
{
    const std::pair<std::string, int32_t> good[] = {
        {"0", 0},
        {"42", 42},
        {"  42", 42},
        {"-7", -7},
        {"+7", 7},
        {"$1F", 31},
        {"x10", 16},
        {"X10", 16},
        {"0x10", 16},
        {"0X1f", 31},
        {"-$10", -16},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"007", 7},
    };
    for (const auto& [text, value] : good) {
        SCOPED_TRACE(text);
        EXPECT_EQ(StrToInt(text), value);
    }
    // Trailing blanks fail although leading ones pass. Hex does not wrap to negative: 0x80000000
    // is 2147483648, one above INT32_MAX. The explicit length 2 keeps the NUL in the last text,
    // which must not end the number early.
    for (const std::string& bad :
         std::vector<std::string>{"", " ", "42 ", "4 2", "abc", "--1", "+-1", "0x", "$", "1.5", "2147483648",
                                  "-2147483649", "99999999999999999999", "0x80000000", std::string("1\0", 2)}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(StrToInt(bad), EConvertError);
    }
    try {
        StrToInt("abc");
    } catch (const EConvertError& e) {
        EXPECT_NE(std::string(e.what()).find("'abc'"), std::string::npos);
    }
}

TEST(IniProfile, ReadsWithTheProfileRules)
{
    // The first match wins for keys and sections alike: dbvers=99 loses to 27, and the second
    // [common] is not merged, so Other is not found. Blanks around key and value are dropped,
    // quotes only when they form a pair.
    const auto ini = IniProfile::FromText("[Common]\r\n"
                                          "DBVERS = 27 \r\n"
                                          "dbvers=99\n"
                                          "Quoted=\"a b\"\n"
                                          "Half=\"a b\n"
                                          "Eq=a=b\n"
                                          "Latin=M\xE4rz\n"
                                          "noequals line\n"
                                          "[common]\n"
                                          "Other=1\n"
                                          "[VERSIONS]\n"
                                          "COUNT=5\n"
                                          "1=a\n"
                                          "3=c\n");
    EXPECT_EQ(ini.ReadString("COMMON", "dbvers"), "27");
    EXPECT_EQ(ini.ReadString("common", "Quoted"), "a b");
    EXPECT_EQ(ini.ReadString("common", "Half"), "\"a b");
    EXPECT_EQ(ini.ReadString("common", "Eq"), "a=b");
    EXPECT_EQ(ini.ReadString("common", "Latin"), "M\xE4rz");
    EXPECT_EQ(ini.ReadString("common", "Other"), "");
    EXPECT_EQ(ini.ReadString("missing", "x", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadInteger("common", "Quoted", 10), 10);
    // Keys 2, 4 and 5 are missing: empty entries, the ones after the last key present as one.
    EXPECT_EQ(listTexts(ini, "VERSIONS"), (std::vector<std::string>{"a", "", "c", ""}));
    EXPECT_EQ(ReadListSection(ini, "VERSIONS").Count(), 5);
    // A line without "=" is a key without value; the first of a key counts, so it hides the later one.
    const auto hidden = IniProfile::FromText("[L]\nCOUNT\nCOUNT=3\n1=a\n");
    EXPECT_EQ(hidden.ReadString("L", "COUNT", "none"), "");
    EXPECT_TRUE(listTexts(hidden, "L").empty());

    // A value of 3000 characters comes back cut to 2047.
    const auto longValue = IniProfile::FromText("[s]\nk=" + std::string(3000, 'x') + "\n");
    EXPECT_EQ(longValue.ReadString("s", "k").size(), 2047u);
}

TEST(IniProfile, MissingAndGarbageFiles)
{
    EXPECT_EQ(IniProfile("/nonexistent/file.ini").ReadString("a", "b"), "");
    // 7919 is odd, so each run of 256 steps yields every byte value once, NUL and line breaks
    // included; 4096 bytes hold 16 such runs.
    std::string garbage;
    for (int i = 0; i < 4096; ++i)
        garbage += static_cast<char>((i * 7919) % 256);
    const auto ini = IniProfile::FromText(garbage);
    EXPECT_EQ(ini.ReadString("VERSIONS", "COUNT"), "");
    EXPECT_TRUE(listTexts(IniProfile::FromText("[VERSIONS]\nno equals here\n"), "VERSIONS").empty());
    // Garbage after a byte-order mark is no text of any kind.
    EXPECT_THROW(IniProfile::FromText("\xEF\xBB\xBF[L]\n\xFF\xFE\n"), EFileError);
    // A huge COUNT with two keys present: the missing keys after them stand as one empty entry.
    EXPECT_EQ(listTexts(IniProfile::FromText("[L]\nCOUNT=2000000000\n1=a\n2=b\n"), "L"),
              (std::vector<std::string>{"a", "b", ""}));
}

} // namespace
} // namespace rv
