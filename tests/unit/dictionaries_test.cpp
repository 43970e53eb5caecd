/*
 * Checks the built-in word tables, which are texts of key=value lines separated by CR LF, and the
 * functions that look words up in them. Entry counts guard the data against lost or added lines,
 * and the other tests pin down the lookup rules: exact match, contained match, verbatim text and
 * number. FindExact and FindContained also leave results in the Runtime they are given, so those
 * tests watch its comma count and its cache as well as the return value.
 */
#include <gtest/gtest.h>

#include "core/dictionaries.h"
#include "core/runtime.h"

using namespace vorn;

namespace {

// Counts only lines with an equals sign, so the blank lines that separate blocks do not add to the
// number.
int EntryCount(int id) {
    int n = 0;
    for (const QString& line : RawDictionaryText(id).split(QStringLiteral("\r\n")))
        if (line.contains(u'=')) ++n;
    return n;
}

}  // namespace

TEST(Dictionaries, HoldTheirEntries) {
    // Pairs of table number and entry count. A row has to change whenever an entry is added to or
    // removed from its table.
    const struct {
        int id;
        int entries;
    } cases[] = {{101, 217}, {102, 169}, {103, 31}, {104, 20}, {105, 9}, {106, 62},
                 {201, 7},   {202, 4},   {203, 7},  {204, 6},  {205, 9}, {206, 42},
                 {207, 16},  {208, 4},   {209, 17}, {210, 15}, {211, 11}};
    for (const auto& c : cases) EXPECT_EQ(EntryCount(c.id), c.entries) << c.id;
}

TEST(Dictionaries, CommandTableHasTwoEmptyLinesBetweenItsBlocks) {
    const QStringList lines = RawDictionaryText(kCommandTable).split(QStringLiteral("\r\n"));
    const qsizetype last = lines.indexOf(QStringLiteral("下ろ=716,"));
    // A missing line gives -1, and the assertion stops the test before that is used as an index.
    ASSERT_GT(last, 0);
    EXPECT_EQ(lines[last + 1], QString());
    EXPECT_EQ(lines[last + 2], QString());
    EXPECT_EQ(lines[last + 3], QStringLiteral("ひょうじ=1"));
}

TEST(Dictionaries, FindExactReadsNumberAndCommas) {
    Runtime rt;
    const QString& commands = DictionaryText(kCommandTable);
    const struct {
        const char16_t* word;
        int number;
        int commas;
    } cases[] = {
        {u"表示", 1, 0},        {u"変え", 8, 2},          {u"ひょうじ", 1, 0},
        {u"ついておわり", 205, 1}, {u"メニューかいし", -1, 0}, {u"起動して待て", -1, 0},
        {u"宣言", 32, 1},       {u"さげる", 716, 0},       {u"", -1, 0},
    };
    for (const auto& c : cases) {
        // Starts from a value no lookup gives, so a lookup that leaves the comma count alone is
        // caught. A miss must set it to 0 as well.
        rt.ArgCommaCount = 99;
        EXPECT_EQ(FindExact(rt, QString::fromUtf16(c.word), commands), c.number)
            << QString::fromUtf16(c.word).toStdString();
        EXPECT_EQ(rt.ArgCommaCount, c.commas) << QString::fromUtf16(c.word).toStdString();
    }
}

// A key matches when it occurs inside the word, and the earliest line wins, not the longest key.
// ついておわりにする therefore gives 204, although it also contains ついておわり, which an exact search finds as
// 205.
TEST(Dictionaries, FindContainedTakesTheFirstKeyInLineOrder) {
    const struct {
        const char16_t* word;
        int number;
    } cases[] = {
        {u"起動して待て", 5}, {u"ついておわりにする", 204}, {u"すすめ", 42},
        {u"変えろ", 8},       {u"ほげ", -1},
    };
    for (const auto& c : cases) {
        // Each word gets its own Runtime, so an answer cached for an earlier word cannot hide a
        // wrong search.
        Runtime rt;
        rt.CommandWord = QString::fromUtf16(c.word);
        EXPECT_EQ(FindContained(rt, rt.CommandWord, DictionaryText(kCommandTable)), c.number)
            << rt.CommandWord.toStdString();
        // A hit is remembered under the searched word, with its number stored as text.
        if (c.number != -1) {
            EXPECT_EQ(rt.KeyedCaches.Text[kTextContainedWords].Get(rt.CommandWord),
                      QString::number(c.number));
        }
    }
}

// Values are not trimmed: the blanks after "-n1" and "2097152" are part of them. A key that is not
// in the table gives an empty string.
TEST(Dictionaries, LookupTextKeepsValuesVerbatim) {
    EXPECT_EQ(LookupText(kExtensionComponentTable, QStringLiteral("VornGpCtl")), QStringLiteral("VornGpCtl.ocx"));
    EXPECT_EQ(LookupText(kLhaOptionTable, QStringLiteral("LHA非表示")), QStringLiteral("-n1 "));
    EXPECT_EQ(LookupText(kFileDialogFlagTable, QStringLiteral("長いファイル名")), QStringLiteral("2097152 "));
    EXPECT_EQ(LookupText(kColorNameTable, QStringLiteral("オレンジ")), QStringLiteral("&hFF8000"));
    EXPECT_EQ(LookupText(kMessageTable, QStringLiteral("22")), QStringLiteral("\"「」\"がありません。"));
    EXPECT_EQ(LookupText(kMessageTable, QStringLiteral("204")).count(u'\\'), 1);
    EXPECT_EQ(LookupText(kMessageTable, QStringLiteral("12345")), QString());
}

// A result can be zero or negative as well as positive, so its sign alone says little.
TEST(Dictionaries, LookupNumber) {
    EXPECT_EQ(LookupNumber(kAttributeTable, QStringLiteral("使うファイル")), 0);
    EXPECT_EQ(LookupNumber(kAttributeTable, QStringLiteral("色名")), -1);
    EXPECT_EQ(LookupNumber(kAttributeTable, QStringLiteral("おんしょく")), 12);
    EXPECT_EQ(LookupNumber(kNoteTable, QStringLiteral("休")), -2);
    EXPECT_EQ(LookupNumber(kFileAttributeTable, QStringLiteral("フォルダ")), 16);
}

// The key is widened before the search, so entries have to be stored under full-width keys. A
// missing table, an empty key and an absent key all give kNotFound, and letter case is ignored: ａｂ
// finds ＡＢ.
TEST(Dictionaries, GetKeyedWideUsesTheFullWidthKey) {
    ParameterTable table;
    table.Put(QStringLiteral("ＡＢ"), QStringLiteral("1"));
    EXPECT_EQ(GetKeyedWide(nullptr, QStringLiteral("AB")), kNotFound);
    EXPECT_EQ(GetKeyedWide(&table, QString()), kNotFound);
    EXPECT_EQ(GetKeyedWide(&table, QStringLiteral("ＣＤ")), kNotFound);
    EXPECT_EQ(GetKeyedWide(&table, QStringLiteral("ａｂ")), QStringLiteral("1"));
}
