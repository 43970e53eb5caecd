/*
 * Checks text helpers against tables of input and expected result; a row's UTF-16 literals become
 * QStrings inside the loop, and most loops print the text of a failing row. Positions are UTF-16
 * units counted from 0, and a search that finds nothing gives -1. InBrackets carries the rule that
 * the searches and the splitting rest on, and a later test compares two searches with it on random
 * texts. Colour and registry helpers take a Runtime, because they evaluate text or report errors
 * through it.
 */
#include "core/text_helpers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <optional>
#include <random>

#include "core/runtime.h"
#include "language/table_values.h"
#include "platform/user_interface.h"
#include "recording_ui.h"

namespace vorn {
namespace {

// Packs a colour with red in the lowest byte, so Rgb(255, 128, 0) is 255 + 128 * 256 = 33023.
// Nothing is masked, so a component outside 0 to 255 would spill into its neighbour.
constexpr int32_t Rgb(int red, int green, int blue) {
    return red | (green << 8) | (blue << 16);
}

// The ideographic space U+3000 counts as a space and the tab does not. QString treats null and
// empty as equal, so the last check accepts either.
TEST(TextHelpersTest, TrimRemovesOnlyBothKindsOfSpaceAtTheEnds) {
    EXPECT_EQ(Trim(QStringLiteral(" \u3000a b\u3000 ")), QStringLiteral("a b"));
    EXPECT_EQ(Trim(QStringLiteral("\ta\t")), QStringLiteral("\ta\t"));
    EXPECT_EQ(Trim(QStringLiteral("\u3000 ")), QString());
}

// A position is inside when some pair occurs equally often as opener and closer in the whole text,
// but unequally in the prefix that ends with the character at the index. Counts decide, not
// nesting or order.
TEST(TextHelpersTest, InBracketsFollowsTheBalanceRule) {
    struct Case {
        const char16_t* text;
        qsizetype index;
        bool inside;
    };
    // For 「x'y」を表示 at 2 the prefix 「x' has one opener and no closer while the whole text has one
    // of each, so the quote is inside. In 「x」 at 2 the prefix already holds both, so the closer
    // itself is outside.
    const Case cases[] = {
        {u"「x'y」を表示", 2, true},
        {u"「x」を表示 'c", 7, false},
        {u"「x'y", 2, false},     // unbalanced: the pair protects nothing
        {u"「x」", 0, true},      // the opener itself is inside
        {u"「x」", 2, false},     // the closer closes
        {u"（「a'b」", 3, true},  // 「」 balanced, （ ignored
        {u"x」'「", 2, true},     // a prefix with one closer more differs as well
        {u"「a」", -1, false},
        {u"「a」", 99, false},  // beyond the end the prefix is the whole text
        {u"(a'b)", 2, true},
        {u"［a'b］", 2, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InBrackets(QString::fromUtf16(c.text), c.index, kAllOpeners, kAllClosers),
                  c.inside)
            << QString::fromUtf16(c.text).toStdString() << " @" << c.index;
    }
    // Only the pairs given count.
    EXPECT_FALSE(InBrackets(QStringLiteral("(a'b)"), 2, kQuoteOpeners, kQuoteClosers));
    // A prefix that differs in one pair is enough, even when another pair balances.
    EXPECT_TRUE(InBrackets(QStringLiteral("「(」)"), 2, kAllOpeners, kAllClosers));
}

// FindOutside protects with the quote pairs, which leave out the ASCII parentheses; the generic
// form takes its pairs from the caller.
TEST(TextHelpersTest, ForwardSearchesSkipBracketsAndReadCommas) {
    struct Case {
        const char16_t* text;
        const char16_t* search;
        qsizetype from;
        qsizetype expected;
    };
    // In 「a、b」、c the mark at 2 is inside the quotes and the one at 5 is the first hit, since a
    // search for "，" also accepts "、" and ",". A start beyond the end and an empty search text
    // both find nothing.
    const Case cases[] = {
        {u"「a、b」、c", u"，", 0, 5},
        {u"a,b,c", u"，", 2, 3},
        {u"a、b", u"、", 0, 1},
        {u"a,b", u"、", 0, -1},  // only "，" reads the other commas
        {u"（xのy）のz", u"の", 0, 5},
        {u"(xのy)のz", u"の", 0, 2},  // ASCII parentheses do not protect here
        {u"「xのy", u"の", 0, 2},     // unbalanced
        {u"abc", u"c", 5, -1},
        {u"abc", u"", 0, -1},
        {u"aとしてbとして", u"として", 2, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindOutside(QString::fromUtf16(c.text), QString::fromUtf16(c.search), c.from),
                  c.expected)
            << QString::fromUtf16(c.text).toStdString();
    }
    // The same kind of text as (xのy)のz above, but with all pairs given: the sign at 2 is now
    // protected and the one at 5 is found.
    EXPECT_EQ(FindFirstOutsidePairs(QStringLiteral("(a=b)=c"), QStringLiteral("="), 0, kAllOpeners,
                                    kAllClosers),
              5);
    // The generic forms search for the text as given.
    EXPECT_EQ(FindFirstOutsidePairs(QStringLiteral("a,b，c"), QStringLiteral("，"), 0, kAllOpeners,
                                    kAllClosers),
              3);
}

// A start of -1 means from the end, while -2 finds nothing. Here ASCII parentheses and square
// brackets protect too, unlike in the forward search: a。(b。c) gives 1, not 4.
TEST(TextHelpersTest, BackwardSearchesSkipBrackets) {
    struct Case {
        const char16_t* text;
        const char16_t* search;
        qsizetype from;
        qsizetype expected;
    };
    const Case cases[] = {
        {u"「a。b」。c", u"。", -1, 5}, {u"a。b。c", u"。", 2, 1},
        {u"a。b。c", u"。", 3, 3},      {u"a。［b。c］", u"。", -1, 1},
        {u"a。(b。c)", u"。", -1, 1},   {u"「a。b」", u"。", -1, -1},
        {u"a。b", u"。", -2, -1},       {u"ままで", u"まで", -1, 1},
        {u"までxまで", u"まで", 2, 0},  // an occurrence must start at or before from
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindLastOutside(QString::fromUtf16(c.text), QString::fromUtf16(c.search), c.from),
                  c.expected)
            << QString::fromUtf16(c.text).toStdString() << " from " << c.from;
    }
    // The signs stand at 1 and 4; the later one is between the quotes, so the search goes on back
    // to 1.
    EXPECT_EQ(FindLastOutsidePairs(QStringLiteral("a=「b=c」"), QStringLiteral("="), -1,
                                   QStringLiteral("「"), QStringLiteral("」")),
              1);
}

// This backward search uses the narrower set of pairs, so a。(b。c) gives 4 where FindLastOutside
// gives 1. It also reads the comma forms alike: in a、（b,c） the "," at 4 is a candidate but
// protected, which leaves the "、" at 1.
TEST(TextHelpersTest, LastOutsideQuotesProtectsOnlyQuotesAndParentheses) {
    EXPECT_EQ(FindLastOutsideQuotes(QStringLiteral("Ａの「xのy」"), QStringLiteral("の")), 1);
    EXPECT_EQ(FindLastOutsideQuotes(QStringLiteral("「xのy」"), QStringLiteral("の")), -1);
    EXPECT_EQ(FindLastOutsideQuotes(QStringLiteral("a。(b。c)"), QStringLiteral("。")), 4);
    EXPECT_EQ(FindLastOutsideQuotes(QStringLiteral("a、（b,c）"), QStringLiteral("，")), 1);
}

// Each separator found outside becomes one tab, so a trailing separator leaves an empty last
// piece. The whole separator is consumed, as the three characters of として show.
TEST(TextHelpersTest, SplitOutsideJoinsPiecesWithTabs) {
    struct Case {
        const char16_t* text;
        const char16_t* separator;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"Ａの「ＢのＣ」のＤ", u"の", u"Ａ\t「ＢのＣ」\tＤ"},
        {u"のＡのＢ", u"の", u"のＡ\tＢ"},  // a separator in the first position stays
        {u"ＡのＢの", u"の", u"Ａ\tＢ\t"},
        {u"a、b,c，d", u"，", u"a\tb\tc\td"},
        {u"abc", u"の", u"abc"},
        {u"", u"の", u""},
        {u"aとしてbとしてc", u"として", u"a\tb\tc"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SplitOutside(QString::fromUtf16(c.text), QString::fromUtf16(c.separator)),
                  QString::fromUtf16(c.expected));
    }
}

TEST(TextHelpersTest, SmallTextUtilities) {
    EXPECT_EQ(CountOf(QString(), QStringLiteral(",")), 0);
    EXPECT_EQ(CountOf(QStringLiteral("a,b,,c"), QStringLiteral(",")), 3);
    // Matches do not overlap: after the first "aa" only one "a" is left.
    EXPECT_EQ(CountOf(QStringLiteral("aaa"), QStringLiteral("aa")), 1);
    EXPECT_EQ(CountOf(QStringLiteral("abc"), QString()), 0);

    EXPECT_EQ(StripPair(QStringLiteral("「a」"), u'「', u'」'), QStringLiteral("a"));
    EXPECT_EQ(StripPair(QStringLiteral("「」"), u'「', u'」'), QString());
    EXPECT_EQ(StripPair(QStringLiteral("「a"), u'「', u'」'), QStringLiteral("「a"));
    // A lone quote is both the first and the last character, yet a pair needs two characters, so
    // it stays.
    EXPECT_EQ(StripPair(QStringLiteral("\""), u'"', u'"'), QStringLiteral("\""));

    EXPECT_EQ(DropLast(QStringLiteral("abc"), 1), QStringLiteral("ab"));
    // Dropping more than there is empties the text instead of failing.
    EXPECT_EQ(DropLast(QStringLiteral("abc"), 5), QString());
    EXPECT_EQ(DropLast(QStringLiteral("abc"), 0), QStringLiteral("abc"));

    // The length 5 is passed because fromUtf16 without a length would stop at the zero itself and
    // leave nothing to cut.
    EXPECT_EQ(CutAtZero(QString::fromUtf16(u"ab\0cd", 5)), QStringLiteral("ab"));
    EXPECT_EQ(CutAtZero(QStringLiteral("abc")), QStringLiteral("abc"));
}

TEST(TextHelpersTest, ColorValueReadsNamesHexPaletteAndSystemColours) {
    Runtime rt;
    struct Case {
        const char16_t* text;
        int32_t expected;
    };
    // Six hex digits are written red first, while the value holds red lowest, so &hFF8000 becomes
    // 0x0080FF. Eight digits such as &h80000005 are kept as they are, and "#255" gives the number
    // 255, which is pure red. Plain whole numbers up to 15 pick from the palette and 16 to 22 are
    // system colours; 99, 12.5, -1 and an unknown name give 0.
    const Case cases[] = {
        {u"赤", Rgb(255, 0, 0)},
        {u"赤色", Rgb(255, 0, 0)},
        {u"あかいろ", Rgb(255, 0, 0)},
        {u"オレンジ", Rgb(255, 128, 0)},  // the dictionary gives an &h text
        {u"&hFF8000", Rgb(255, 128, 0)},
        {u"&H0000ff", Rgb(0, 0, 255)},
        {u"&h80000005", int32_t(0x80000005u)},
        {u"#255", Rgb(255, 0, 0)},
        {u"0", 0},
        {u"1", Rgb(0, 0, 128)},
        {u"12", Rgb(255, 0, 0)},
        {u"15", Rgb(255, 255, 255)},
        {u"16", SystemColor(16)},
        {u"22", SystemColor(22)},
        {u"99", 0},
        {u"12.5", 0},
        {u"-1", 0},
        {u"名前のない色", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ColorValue(rt, QString::fromUtf16(c.text)), c.expected)
            << QString::fromUtf16(c.text).toStdString();
    }
    // System colours come back as real 24-bit colours, without the high bit that &h80000005 keeps.
    for (int code = 16; code <= 22; ++code) {
        EXPECT_GE(SystemColor(code), 0);
        EXPECT_LE(SystemColor(code), 0xFFFFFF);
    }
    EXPECT_EQ(SystemColor(16), Rgb(240, 240, 240));
    EXPECT_EQ(PaletteColor(16), 0);
}

// ＸＹ holds 12, which as a palette number would be red, so a result of 0 shows that the parameters
// were out of sight during the evaluation.
TEST(TextHelpersTest, ColorValueLeavesTheProcedureParametersInPlace) {
    Runtime rt;
    auto parameters = std::make_shared<ParameterTable>();
    parameters->Put(QStringLiteral("ＸＹ"), QStringLiteral("12"));
    rt.Parameters = parameters;
    // The evaluation does not see the parameter ＸＹ (it would give red) …
    EXPECT_EQ(ColorValue(rt, QStringLiteral("ＸＹ")), 0);
    // … and afterwards the procedure reads its parameters as before.
    EXPECT_EQ(rt.Parameters, parameters);
    // Comparing the pointers alone would miss a table that was emptied and put back, so its
    // content is read as well.
    EXPECT_EQ(rt.Parameters->Get(QStringLiteral("ＸＹ")), QStringLiteral("12"));
}

// Digits are upper case and padded: 1, 2 and 171 give 01, 02 and AB. A value with the high bit set
// is written with eight digits in its own order.
TEST(TextHelpersTest, ColorTextWritesRedGreenBlue) {
    EXPECT_EQ(ColorText(Rgb(255, 0, 0)), QStringLiteral("&hFF0000"));
    EXPECT_EQ(ColorText(Rgb(1, 2, 171)), QStringLiteral("&h0102AB"));
    EXPECT_EQ(ColorText(0), QStringLiteral("&h000000"));
    EXPECT_EQ(ColorText(int32_t(0x8000000Fu)), QStringLiteral("&h8000000F"));
    Runtime rt;
    // Three different components make a swap of red and blue visible in the round trip.
    EXPECT_EQ(ColorValue(rt, ColorText(Rgb(18, 52, 86))), Rgb(18, 52, 86));
}

// Both kinds of slash separate, and the last of either kind decides, as in C:\a/b.txt. FolderOf
// keeps the separator at the end, and WithBackslash adds nothing after a forward slash.
TEST(TextHelpersTest, PathHelpers) {
    EXPECT_EQ(FolderOf(QStringLiteral("C:\\a\\b.txt")), QStringLiteral("C:\\a\\"));
    EXPECT_EQ(FolderOf(QStringLiteral("/home/u/b.txt")), QStringLiteral("/home/u/"));
    EXPECT_EQ(FolderOf(QStringLiteral("b.txt")), QString());
    EXPECT_EQ(FileNameOf(QStringLiteral("C:\\a\\b.txt")), QStringLiteral("b.txt"));
    EXPECT_EQ(FileNameOf(QStringLiteral("C:\\a/b.txt")), QStringLiteral("b.txt"));
    EXPECT_EQ(FileNameOf(QStringLiteral("b.txt")), QStringLiteral("b.txt"));
    EXPECT_EQ(FileNameOf(QStringLiteral("C:\\a\\")), QString());
    EXPECT_EQ(FileNameOf(QString()), QString());
    EXPECT_EQ(WithBackslash(QStringLiteral("C:\\a")), QStringLiteral("C:\\a\\"));
    EXPECT_EQ(WithBackslash(QStringLiteral("C:\\a\\")), QStringLiteral("C:\\a\\"));
    EXPECT_EQ(WithBackslash(QStringLiteral("/tmp/")), QStringLiteral("/tmp/"));
}

TEST(TextHelpersTest, PlatformFolders) {
    const QString temp = TempFolder();
    EXPECT_TRUE(temp.endsWith(u'/'));
    EXPECT_TRUE(QDir(temp).exists());

    // The environment belongs to the whole process, so the value is kept to be put back for later
    // tests.
    const QByteArray saved = qgetenv("WINDIR");
    qputenv("WINDIR", "/opt/win/");
    EXPECT_EQ(WindowsFolder(), QStringLiteral("/opt/win"));
    EXPECT_EQ(SystemFolder(), QStringLiteral("/opt/win/system32"));
    qunsetenv("WINDIR");
    EXPECT_FALSE(WindowsFolder().isEmpty());
    EXPECT_FALSE(WindowsFolder().endsWith(u'/'));
    EXPECT_TRUE(SystemFolder().startsWith(WindowsFolder()));
    // A null array means the variable was not set, and then it stays unset. The checks above are
    // EXPECTs, which go on after a failure, so this line is still reached.
    if (!saved.isNull()) qputenv("WINDIR", saved);
}

TEST(TextHelpersTest, RegistryRootKnowsTheSevenRoots) {
    Runtime rt;
    RecordingUi ui;
    rt.Ui = &ui;
    EXPECT_EQ(RegistryRoot(rt, QStringLiteral("HKEY_CLASSES_ROOT")), RegistryRootKey::ClassesRoot);
    EXPECT_EQ(RegistryRoot(rt, QStringLiteral("HKEY_CURRENT_USER")), RegistryRootKey::CurrentUser);
    EXPECT_EQ(RegistryRoot(rt, QStringLiteral("HKEY_LOCAL_MACHINE")),
              RegistryRootKey::LocalMachine);
    EXPECT_EQ(RegistryRoot(rt, QStringLiteral("HKEY_USERS")), RegistryRootKey::Users);
    EXPECT_EQ(RegistryRoot(rt, QStringLiteral("HKEY_PERFORMANCE_DATA")),
              RegistryRootKey::PerformanceData);
    EXPECT_EQ(RegistryRoot(rt, QStringLiteral("HKEY_CURRENT_CONFIG")),
              RegistryRootKey::CurrentConfig);
    EXPECT_EQ(RegistryRoot(rt, QStringLiteral("HKEY_DYN_DATA")), RegistryRootKey::DynData);
    // The known names must report nothing, so the single error counted below can only come from
    // the unknown one.
    EXPECT_TRUE(ui.errors.isEmpty());

    EXPECT_EQ(RegistryRoot(rt, QStringLiteral("HKEY_NOWHERE")), std::nullopt);
    EXPECT_EQ(rt.LastErrorNumber, 32);
    // An ASSERT, because the next line indexes the list and must not run on an empty one.
    ASSERT_EQ(ui.errors.size(), 1);
    EXPECT_TRUE(ui.errors[0].contains(QStringLiteral("HKEY_NOWHERE")));
    EXPECT_EQ(IconOf(ui.errorStyles.back()), 16);
}

// The searches keep running counts; on random texts they must agree with asking the
// bracket test at every occurrence, which is the rule itself.
TEST(TextHelpersTest, SearchesAgreeWithTheBracketTestOnRandomTexts) {
    // Brackets make up more than half of the alphabet, so balanced, unbalanced and crossed pairs
    // turn up often in short texts.
    const QString alphabet = QStringLiteral("（）()「」［］のを、，,a");
    // The fixed seed gives the same sequence on each run, so a failing text can be reproduced.
    std::mt19937 random(12345);
    // Spells out the comma reading for the expected result: a search for "，" accepts three
    // characters, other searches compare literally.
    const auto matchesAt = [](const QString& text, qsizetype i, const QString& search) {
        if (search == QStringLiteral("，")) {
            return text[i] == u'、' || text[i] == u'，' || text[i] == u',';
        }
        return QStringView(text).sliced(i).startsWith(search);
    };
    for (int round = 0; round < 3000; ++round) {
        QString text;
        // Lengths run from 0 to 23, so empty texts are covered too.
        const int length = int(random() % 24);
        for (int i = 0; i < length; ++i)
            text += alphabet[qsizetype(random() % alphabet.size())];
        for (const QString& search :
             {QStringLiteral("の"), QStringLiteral("，"), QStringLiteral("のを")}) {
            const qsizetype from = qsizetype(random() % (length + 1));
            qsizetype first = -1;
            for (qsizetype i = from; i < text.size() && first < 0; ++i) {
                if (matchesAt(text, i, search) &&
                    !InBrackets(text, i, kQuoteOpeners, kQuoteClosers))
                    first = i;
            }
            EXPECT_EQ(FindOutside(text, search, from), first) << text.toStdString();

            qsizetype last = -1;
            // The last possible start is the text length less the search length. For an empty text
            // and のを that is -2, so the loop does not run and -1 stays expected.
            for (qsizetype i = std::min(from, text.size() - search.size()); i >= 0 && last < 0;
                 --i) {
                // Unlike the forward check, this compares "，" literally and protects with all
                // pairs, matching how FindLastOutside differs from FindOutside.
                if (QStringView(text).sliced(i).startsWith(search) &&
                    !InBrackets(text, i, kAllOpeners, kAllClosers))
                    last = i;
            }
            EXPECT_EQ(FindLastOutside(text, search, from), last) << text.toStdString();
        }
    }
}

// Huge lines of every worst shape scan to the right answers. (How long they take is a
// bench figure: bench/generate/j_long_line_20mb.py.)
TEST(TextHelpersTest, HugeLinesScan) {
    const qsizetype n = 100000;
    // Unbalanced: every bracket is ignored and every separator is a hit.
    const QString unbalanced = QStringLiteral("「") + QString(n, u'の');
    // Balanced: every separator is inside, so each occurrence asks the bracket test.
    const QString balanced = QStringLiteral("「") + QString(n, u'の') + QStringLiteral("」");
    const QString commas = QStringLiteral("（") + QString(n, u'、') + QStringLiteral("）");

    EXPECT_EQ(FindOutside(balanced, QStringLiteral("の")), -1);
    EXPECT_EQ(FindLastOutside(balanced, QStringLiteral("の")), -1);
    EXPECT_EQ(FindLastOutsideQuotes(balanced, QStringLiteral("の")), -1);
    EXPECT_EQ(FindOutside(commas, QStringLiteral("，")), -1);
    EXPECT_EQ(FindLastOutsideQuotes(commas, QStringLiteral("，")), -1);
    // With no separator outside the quotes the text comes back unchanged.
    EXPECT_EQ(SplitOutside(balanced, QStringLiteral("の")), balanced);
    EXPECT_EQ(SplitOutside(unbalanced, QStringLiteral("の")).count(u'\t'), n);
    // The opener takes position 0 and the separators positions 1 to n, so the last hit is n
    // itself.
    EXPECT_EQ(FindLastOutside(unbalanced, QStringLiteral("の")), n);
    EXPECT_FALSE(InBrackets(unbalanced, n / 2, kAllOpeners, kAllClosers));
}

}  // namespace
}  // namespace vorn
