// Function invocation and the text, date, numeric and logic functions, called the way
// scripts call them: through ValueOf.

#include "language/functions.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <cmath>

#include "run/command_dispatch.h"
#include "core/runtime.h"
#include "functions/function_args.h"
#include "language/values.h"
#include "language/variables.h"

namespace vorn {
namespace {

// The tables hold plain UTF-16 literals, which become a QString only here, for script text and
// expected text alike.
QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

// The expected value is compared as text, so the written form counts too: a result of 3.0 would
// not match 3.
struct Case {
    const char16_t* expression;
    const char16_t* expected;
};

// All rows run in the caller's Runtime, so variables set beforehand are visible to the
// expressions. The error number is reset before each row to keep one failure from showing up in
// the next. Because it must still be 0 afterwards, an empty expected text means a call that
// quietly gives nothing, as opposed to one that reports a message, which belongs in ExpectErrors.
void ExpectValues(Runtime& rt, std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        rt.LastErrorNumber = 0;
        EXPECT_EQ(ValueOf(rt, U(c.expression)), U(c.expected)) << U(c.expression).toStdString();
        EXPECT_EQ(rt.LastErrorNumber, 0) << U(c.expression).toStdString();
    }
}

// Calls that report a message, with the number and the result they leave.
struct ErrorCase {
    const char16_t* expression;
    // The value LastErrorNumber must hold after the call. There is no field for a result, because
    // ExpectErrors requires an empty one in each row.
    int message;
};

// What ValueOf returns is ignored here; the check reads FunctionResult, where a handler leaves its
// answer. A handler that reports an error must therefore not leave a partial result behind.
void ExpectErrors(Runtime& rt, std::initializer_list<ErrorCase> cases) {
    for (const ErrorCase& c : cases) {
        rt.LastErrorNumber = 0;
        rt.FunctionArg.clear();
        ValueOf(rt, U(c.expression));
        EXPECT_EQ(rt.LastErrorNumber, c.message) << U(c.expression).toStdString();
        EXPECT_EQ(rt.FunctionResult, QString()) << U(c.expression).toStdString();
    }
}

// A direct CallFunction takes its argument text from rt.FunctionArg, not from a parameter.
// Constants such as はい come back as their text through the same call, and kNotFound is what tells
// an unknown or empty name from a function whose answer is empty.
TEST(CallFunction, FindsFunctionsAndConstants) {
    Runtime rt;
    rt.FunctionArg = QString();
    EXPECT_EQ(CallFunction(rt, U(u"タブ")), U(u"\t"));
    EXPECT_EQ(CallFunction(rt, U(u"改行")), U(u"\r\n"));
    EXPECT_EQ(CallFunction(rt, U(u"はい")), U(u"6"));
    EXPECT_EQ(CallFunction(rt, U(u"キャンセル")), U(u"2"));
    EXPECT_EQ(CallFunction(rt, U(u"オフ")), U(u"0"));
    EXPECT_EQ(CallFunction(rt, U(u"どれでもない")), kNotFound);
    EXPECT_EQ(CallFunction(rt, QString()), kNotFound);
    // The comma count of the dictionary line is recorded.
    CallFunction(rt, U(u"取り出せ"));
    // The recorded number is 4, although the calls of 取り出せ further down separate their four
    // arguments with three commas. It is thus not the number of separators in a call.
    EXPECT_EQ(rt.ArgCommaCount, 4);
}

// The names are given in half-width letters, two of them in lower case, while the scripts below
// write ＲＧＢ, ＳＩＮ and ＯＲ. The arguments show which function was reached: the sine of 90 degrees is
// 1, and 5 or 2 is binary 101 | 010 = 111, that is 7.
TEST(CallFunction, RetriesInFullWidthUpperCase) {
    Runtime rt;
    rt.FunctionArg = U(u"255，0，0");
    EXPECT_EQ(CallFunction(rt, U(u"rgb")), U(u"&hFF0000"));
    rt.FunctionArg = U(u"90");
    EXPECT_EQ(CallFunction(rt, U(u"sin")), U(u"1"));
    rt.FunctionArg = U(u"5，2");
    EXPECT_EQ(CallFunction(rt, U(u"Or")), U(u"7"));
}

// With true as the third argument the call only asks whether a name is known. A function answers
// with an empty text and leaves FunctionResult alone, a constant answers with its value, and an
// unknown name gives kNotFound. Callers must compare with kNotFound and not test for empty, or
// functions would look unknown.
TEST(CallFunction, ProbeDoesNotCall) {
    Runtime rt;
    rt.Response = U(u"前の値");
    rt.FunctionResult = U(u"残り");
    EXPECT_EQ(CallFunction(rt, U(u"それ"), true), QString());
    EXPECT_EQ(rt.FunctionResult, U(u"残り"));
    EXPECT_EQ(CallFunction(rt, U(u"はい"), true), U(u"6"));
    EXPECT_EQ(CallFunction(rt, U(u"未知"), true), kNotFound);
    // A function number without a handler is a function all the same.
    EXPECT_EQ(CallFunction(rt, U(u"ＨＴＴＰでダウンロード"), true), QString());
    // The same name without the probe flag does run the handler, which reads rt.Response.
    EXPECT_EQ(CallFunction(rt, U(u"それ")), U(u"前の値"));
}

TEST(CallFunction, CachesHandlersForTheRun) {
    Runtime rt;
    rt.FunctionArg = U(u"「abc」，2");
    EXPECT_EQ(CallFunction(rt, U(u"左")), U(u"ab"));
    // ASSERT and not EXPECT, because the next line dereferences the pointer.
    ASSERT_NE(rt.KeyedCaches.FunctionHandlers.Find(U(u"左")), nullptr);
    EXPECT_EQ(*rt.KeyedCaches.FunctionHandlers.Find(U(u"左")), FunctionHandler(5));
    // Entries appear through calls: はい has not been called on this Runtime, so looking it up finds
    // nothing.
    EXPECT_EQ(rt.KeyedCaches.FunctionHandlers.Find(U(u"はい")), nullptr);
    rt.KeyedCaches.Reset();
    EXPECT_EQ(rt.KeyedCaches.FunctionHandlers.Find(U(u"左")), nullptr);
}

// 真ん中 with one argument writes no result at all, so whatever FunctionResult held before would be
// returned as its answer. In the direct call that would be 古い結果. In the nested call the inner 文字数
// has just produced 3, which means the clearing has to happen after the arguments are evaluated
// and before the outer handler runs.
TEST(CallFunction, ClearsTheResultBeforeEachCall) {
    Runtime rt;
    rt.FunctionResult = U(u"古い結果");
    rt.FunctionArg = U(u"「abc」");  // 真ん中 with a single argument gives nothing
    EXPECT_EQ(CallFunction(rt, U(u"真ん中")), QString());
    // The result of an inner call is not taken for the outer one.
    EXPECT_EQ(ValueOf(rt, U(u"真ん中（文字数（「abc」））")), QString());
}

// 日付 is also a function giving the current date. ValueOf must prefer the variable, so that a
// script's own name keeps its meaning.
TEST(CallFunction, VariablesHideFunctions) {
    Runtime rt;
    SetVariable(rt, U(u"日付"), U(u"自分の日付"));
    EXPECT_EQ(ValueOf(rt, U(u"日付")), U(u"自分の日付"));
}

// Positions count from 1, and reaching past the text is no error: 真ん中 from 9 in a five-letter text
// is empty, and 左 with 10 returns all there is. 後ろから左 drops characters from the end, so 2 off
// abcde leaves abc. いくつ counts matches that do not overlap: aa occurs twice in aaaa, not three
// times. 後ろから探せ limits where a match may start, not where it ends: with 5, the bc at 5 and 6 still
// counts, but the c at 6 does not.
TEST(StringFunctions, Results) {
    Runtime rt;
    SetVariable(rt, U(u"Ｔ"), U(u"一\r\n二\r\n三"));
    // 取り出せ goes on searching behind the closing mark: in aXXb the first piece starts after the
    // first X and runs to b, so the second X opens no piece of its own. アスキー gives two-byte codes
    // as signed 16-bit numbers, 0x82A0 = 33440 and 33440 - 65536 = -32096, and キャラクタ accepts
    // either form. パターン置き換え ignores case and replaces the first match only. 区切れ joins its pieces
    // with commas, so a comma already inside a piece is turned into {**}: a b,c split at the space
    // gives a,b{**}c.
    ExpectValues(rt, {
                         {u"左（「abcde」，2）", u"ab"},
                         {u"左（「abc」，10）", u"abc"},
                         {u"左（「abc」，0）", u""},
                         {u"右（「abcde」，2）", u"de"},
                         {u"右（「abc」，２．５）", u"bc"},  // halves go to the even neighbour
                         {u"真ん中（「abcde」，2，3）", u"bcd"},
                         {u"真ん中（「abcde」，3）", u"cde"},
                         {u"真ん中（「abcde」，9）", u""},
                         {u"真ん中（「abcde」，4，10）", u"de"},
                         {u"後ろから左（「abcde」，2）", u"abc"},
                         {u"後ろから左（「abc」，4）", u""},
                         {u"置き換え（「a-b-c」，「-」，「+」）", u"a+b+c"},
                         {u"置換（「abc」，「」，「x」）", u"abc"},
                         {u"取り出せ（2，「<b>x</b><b>y</b>」，「<b>」，「</b>」）", u"y"},
                         {u"取り出せ（3，「<b>x</b><b>y</b>」，「<b>」，「</b>」）", u""},
                         {u"取り出せ（1，「aXXb」，「X」，「b」）", u"X"},
                         {u"取り出せ（2，「aXXb」，「X」，「b」）", u""},
                         {u"取り出せ（1，「[x」，「[」，「]」）", u""},
                         {u"情報（「a，b，c」，2）", u"b"},
                         {u"情報（「「x，y」，（1，2）」，2）", u"（1，2）"},
                         {u"情報（「a，b」，3）", u""},
                         {u"情報（「1,2,3,4,5,6,7,8」，7）", u"7"},
                         {u"情報（「1,2,3,4,5,6,7,8」，8）", u""},
                         {u"一行だけ（Ｔ，2）", u"二"},
                         {u"一行だけ（Ｔ，4）", u""},
                         {u"何行（Ｔ）", u"3"},
                         {u"行数（「abc」）", u"1"},
                         {u"何行（「」）", u"1"},
                         {u"スペース削除（「　 a b 　」）", u"a b"},
                         {u"左のスペース削除（「　 a b 　」）", u"a b 　"},
                         {u"右のスペース削除（「　 a b 　」）", u"　 a b"},
                         {u"アスキー（「A」）", u"65"},
                         {u"アスキー（「あ」）", u"-32096"},  // 0x82A0
                         {u"アスキー（「ｱ」）", u"177"},
                         {u"アスキー（「」）", u""},
                         {u"キャラクタ（65）", u"A"},
                         {u"キャラクタ（-32096）", u"あ"},
                         {u"キャラクタ（33440）", u"あ"},
                         {u"大文字（「abcｘｙｚé」）", u"ABCＸＹＺé"},
                         {u"小文字（「ABCＸＹＺ」）", u"abcｘｙｚ"},
                         {u"全角（「abc」）", u"ａｂｃ"},
                         {u"全角（「ｶﾞｯｺｳ 1」）", u"ガッコウ　１"},
                         {u"半角（「ガッコウ　１」）", u"ｶﾞｯｺｳ 1"},
                         {u"ひらがな（「カタカナとひらがな」）", u"かたかなとひらがな"},
                         {u"カタカナ（「あい」）", u"アイ"},
                         {u"繰り返せ（3，「ab」）", u"ababab"},
                         {u"繰り返せ（0，「ab」）", u""},
                         {u"繰り返せ（-2，「ab」）", u""},
                         {u"スペース（3）＆「|」", u"   |"},
                         {u"いくつ（「a,b,a」，「a」）", u"2"},
                         {u"いくつ（「aaaa」，「aa」）", u"2"},
                         {u"いくつ（「」，「a」）", u"0"},
                         {u"文字数（「あいう」）", u"3"},
                         {u"文字の長さ（「a，b」）", u"3"},
                         {u"バイト文字数（「あいう」）", u"6"},
                         {u"バイト文字数（「aｱあ」）", u"4"},
                         {u"探せ（1，「abcabc」，「c」）", u"3"},
                         {u"探せ（4，「abcabc」，「c」）", u"6"},
                         {u"探せ（7，「abcabc」，「c」）", u"0"},
                         {u"探せ（1，「abc」，「」）", u"0"},
                         {u"後ろから探せ（「abcabc」，「c」）", u"6"},
                         {u"後ろから探せ（「abcabc」，「c」，5）", u"3"},
                         {u"後ろから探せ（「abcabc」，「bc」，5）", u"5"},
                         {u"後ろから探せ（「abcabc」，「x」）", u"0"},
                         {u"辞書（「x=1」＆改行＆「y=2」，「y」）", u"2"},
                         {u"辞書（「x=1」＆改行＆「y=2」，「z」）", u""},
                         {u"辞書（「xy=1」＆改行＆「x=2」，「x」）", u"2"},
                         {u"書式（1234.5，「#,##0.00」）", u"1,234.50"},
                         {u"書式（「2003/09/10」，「yyyy年m月d日」）", u"2003年9月10日"},
                         {u"パターン置き換え（「abc abc」，「B」，「x」）", u"axc abc"},
                         {u"パターン置換（「2003-09-10」，「(\\d+)-(\\d+)-(\\d+)」，「$3/$2/$1」）",
                          u"10/09/2003"},
                         {u"パターン置換（「abc」，「x」，「y」）", u"abc"},
                         {u"パターン置換（「abc」，「b」，「[$&$$]」）", u"a[b$]c"},
                         {u"区切れ（「a b,c」，「 」）", u"a,b{**}c"},
                         {u"区切れ（「a,b,c」，「,」）", u"a,b,c"},
                         {u"区切れ（「a、b」，「」）", u"a{//}b"},
                     });
}

// Functions that find their answer without taking the whole text apart: the lines
// around lone CRs, keys that occur in mid-line, items after brackets, byte lengths of
// characters the code page cannot hold.
TEST(StringFunctions, LinesKeysItemsAndBytes) {
    Runtime rt;
    SetVariable(rt, U(u"Ｔ"), U(u"一\r\n二\r\n三"));
    // A lone CR does not end a line; only the pair CR LF does. The text therefore has two lines,
    // a\rb and c.
    SetVariable(rt, U(u"Ｖ"), U(u"a\rb\r\nc"));
    SetVariable(rt, U(u"Ｗ"), U(u"x\r\r\ny\r\n"));
    // A key must begin a line: the x=1 inside ax=1 does not count, and of the two real x lines the
    // first wins, giving 2. Since a lone CR is no line break, z=4 belongs to the value of y and
    // cannot be found as a key.
    SetVariable(rt, U(u"Ｄ"), U(u"ax=1\r\nx=2\r\nx=3\r\ny=1\rz=4"));
    // A key containing a line break finds nothing, although 1, CR LF and x= do stand next to each
    // other in Ｄ. The value starts after the first =, so x=1=2 gives 1=2, and an empty first value
    // is returned without looking at a later line with the same key. For 情報 a bracket hides
    // separators only if it is closed: （b，d splits at its comma. In byte lengths a character
    // outside the code page counts as 1, even 𠀋 with its two UTF-16 units.
    ExpectValues(rt, {
                         {u"一行だけ（Ｔ，3）", u"三"},
                         {u"一行だけ（Ｔ，0）", u""},
                         {u"一行だけ（Ｔ，-1）", u""},
                         {u"一行だけ（Ｖ，1）", u"a\rb"},
                         {u"一行だけ（Ｖ，2）", u"c"},
                         {u"一行だけ（Ｗ，1）", u"x\r"},
                         {u"一行だけ（Ｗ，2）", u"y"},
                         {u"一行だけ（Ｗ，3）", u""},
                         {u"一行だけ（Ｗ，4）", u""},
                         {u"何行（Ｖ）", u"2"},
                         {u"何行（Ｗ）", u"3"},
                         {u"何行（改行＆改行）", u"3"},
                         {u"辞書（Ｄ，「x」）", u"2"},
                         {u"辞書（Ｄ，「y」）", u"1\rz=4"},
                         {u"辞書（Ｄ，「z」）", u""},
                         {u"辞書（Ｄ，「1」＆改行＆「x」）", u""},
                         {u"辞書（「=5」＆改行，「」）", u"5"},
                         {u"辞書（「x=」＆改行＆「x=3」，「x」）", u""},
                         {u"辞書（「x=1=2」，「x」）", u"1=2"},
                         {u"情報（「a，（b，c），d」，3）", u"d"},
                         {u"情報（「a，（b，c），d」，2）", u"（b，c）"},
                         {u"情報（「a，「b，c」，d」，4）", u""},
                         {u"情報（「a，（b，d」，2）", u"（b"},
                         {u"情報（「a」，1）", u"a"},
                         {u"バイト文字数（「𠀋」）", u"1"},
                         {u"バイト文字数（「a𠀋b」）", u"3"},
                         {u"バイト文字数（「é」）", u"1"},
                         {u"バイト文字数（「€」）", u"1"},
                         {u"バイト文字数（「\\」）", u"1"},
                         {u"バイト文字数（「～①」）", u"4"},
                         {u"バイト文字数（「ｱｲ」）", u"2"},
                         {u"バイト文字数（「」）", u"0"},
                     });
}

// Both names read the same field, set here directly on the Runtime in place of a command.
TEST(StringFunctions, Response) {
    Runtime rt;
    rt.Response = U(u"3");
    ExpectValues(rt, {{u"それ", u"3"}, {u"応答", u"3"}});
}

// These are the arguments that report a message instead of giving a quiet empty text. A count of 0
// for 左 or a start past the end for 真ん中 is accepted in the Results cases; a negative count, a
// start below 1 or a negative length is not. The pattern in the last row is invalid because its
// group is never closed.
TEST(StringFunctions, Errors) {
    Runtime rt;
    ExpectErrors(rt, {
                         {u"左（「abc」，-1）", 5},
                         {u"右（「abc」，-1）", 5},
                         {u"真ん中（「abcde」，0，1）", 31},
                         {u"真ん中（「abcde」，2，-1）", 31},
                         {u"パターン置換（「abc」，「(」，「x」）", 38},
                     });
}

TEST(StringFunctions, Reading) {
    Runtime rt;
    const QString reading = ValueOf(rt, U(u"ふりがな（「漢字 を読む」）"));
    // GTEST_SKIP leaves the test body, so it has to come before the first expectation. Otherwise a
    // machine without the dictionary would report failures and not a skipped test.
    if (rt.LastErrorNumber == 27) GTEST_SKIP() << "MeCab or its dictionary is not installed";
    EXPECT_EQ(reading, U(u"かんじ をよむ"));
    EXPECT_EQ(ValueOf(rt, U(u"ふりがな（「東京ABC」）")), U(u"とうきょうABC"));
}

// Parts out of range carry over in 今: month 13 of 2003 is January 2004, and hour 25 is 1:00 on the
// next day, giving 2004/01/02 1:00:00. 日付計算 does the opposite for months and years and stops at
// the last day of the month: 2003/01/31 plus one month is 2003/02/28, not a day in March.
TEST(DateFunctions, Results) {
    Runtime rt;
    // 日付差 counts the boundaries crossed, not full units. From 2003/03/01 back to 2003/01/31 is
    // only 29 days, yet two month changes, hence -2; the first and last day of 2003 lie in
    // quarters 1 and 4, hence 3. An unknown unit such as 週 and a text that is no date give an
    // empty result without an error. Hours are written without a leading zero.
    ExpectValues(rt, {
                         {u"年（「2003/09/10」）", u"2003"},
                         {u"月（「2003/09/10」）", u"9"},
                         {u"日（「2003/09/10」）", u"10"},
                         {u"時（「2003/09/10 13:05:09」）", u"13"},
                         {u"分（「2003/09/10 13:05:09」）", u"5"},
                         {u"秒（「2003/09/10 13:05:09」）", u"9"},
                         {u"曜日（「2003/09/10」）", u"4"},
                         {u"曜日名（「2003/09/10」）", u"水曜日"},
                         {u"年（「abc」）", u""},
                         {u"今（2003，13，1，25，0，0）", u"2004/01/02 1:00:00"},
                         {u"今（2003，9，10，0，0，0）", u"2003/09/10 0:00:00"},
                         {u"日付計算（「日」，10，「2003/12/25」）", u"2004/01/04"},
                         {u"日付計算（「年」，1，「2004/02/29」）", u"2005/02/28"},
                         {u"日付計算（「月」，1，「2003/01/31」）", u"2003/02/28"},
                         {u"日付計算（「時」，2，「2003/12/31 23:00」）", u"2004/01/01 1:00:00"},
                         {u"日付計算（「ｗｗ」，1，「2003/12/25」）", u"2004/01/01"},
                         {u"日付計算（「Ｄ」，1.5，「2003/12/25」）", u"2003/12/27"},
                         {u"日付計算（「週」，1，「2003/12/25」）", u""},
                         {u"日付差（「日」，「2003/01/01」，「2003/03/01」）", u"59"},
                         {u"日付差（「月」，「2003/03/01」，「2003/01/31」）", u"-2"},
                         {u"日付差（「q」，「2003/01/01」，「2003/12/31」）", u"3"},
                         {u"日付形式（「2003/9/10 13:05:09」）", u"2003/09/10"},
                         {u"時間形式（「2003/9/10 13:05:09」）", u"13:05:09"},
                         {u"時間形式（「9:05」）", u"9:05:00"},
                     });
}

TEST(DateFunctions, CurrentTimeAgreesWithTheClock) {
    Runtime rt;
    // The clock is read before and after the calls, so that each result can be compared with the
    // span in which it was made.
    const QDateTime before = QDateTime::currentDateTime();
    const QString now = ValueOf(rt, U(u"今"));
    const QString today = ValueOf(rt, U(u"日付"));
    const QString time = ValueOf(rt, U(u"時間"));
    const double timer = ValueOf(rt, U(u"タイマー")).toDouble();
    const QDateTime after = QDateTime::currentDateTime();

    // fromString must match the whole text. A value of 今 that carries no time of day fails the
    // first format and is read by the second, as midnight of that day.
    const QDateTime shown = QDateTime::fromString(now, QStringLiteral("yyyy/MM/dd H:mm:ss"));
    const QDateTime shownMidnight = QDateTime::fromString(now, QStringLiteral("yyyy/MM/dd"));
    const QDateTime read = shown.isValid() ? shown : shownMidnight;
    ASSERT_TRUE(read.isValid()) << now.toStdString();
    // 今 shows whole seconds only, so a correct value can lie up to a second from either reading.
    EXPECT_LE(std::abs(read.secsTo(before)), 1);
    EXPECT_LE(std::abs(read.secsTo(after)), 1);

    // 日付 writes month-day-year with hyphens, unlike the yyyy/mm/dd of 日付形式. Midnight may pass
    // between the two clock readings, so either date is accepted.
    const QDate date = QDate::fromString(today, QStringLiteral("MM-dd-yyyy"));
    EXPECT_TRUE(date == before.date() || date == after.date()) << today.toStdString();
    const QTime clock = QTime::fromString(time, QStringLiteral("HH:mm:ss"));
    ASSERT_TRUE(clock.isValid()) << time.toStdString();
    EXPECT_LE(std::abs(clock.secsTo(after.time())), 1);
    // タイマー counts seconds since midnight; the milliseconds are divided by 1000.0 to keep the
    // fraction.
    EXPECT_NEAR(timer, after.time().msecsSinceStartOfDay() / 1000.0, 1.0);
    // An empty date argument is the current date.
    EXPECT_EQ(ValueOf(rt, U(u"年（）")), QString::number(after.date().year()));
}

// ＲＧＢ caps a part at 255 (300 becomes FF) but gives nothing for a negative one. ＨＬＳ takes hue,
// lightness and saturation on a scale up to 240, so hue 80 is a third of the circle, green. １０進
// chooses its width by the number of digits: FFFF is a signed 16-bit -1, while the leading zero of
// 0FFFF makes it a 32-bit 65535. It stops at the first character that is no hex digit, and nine
// digits are too many.
TEST(NumberFunctions, Results) {
    Runtime rt;
    // 切り捨て cuts toward zero and 小数切り捨て goes down, so -2.7 gives -2 and -3. In binary 0.29 * 100 is
    // slightly below 29, and plain truncation would yield 0.28. The second argument of 四捨五入 names
    // the digit that is rounded away, not the digits kept: 2.25 with 2 gives 2.3. 偏差値 is 50 + 10 *
    // (x - mean) / deviation: for 1 and 3 the mean is 2 and the deviation 1, giving 40 and 60, and
    // the unreadable item keeps its empty place. Bit operations work on signed 32-bit numbers, so
    // 3000000000 gives nothing.
    ExpectValues(
        rt, {
                {u"パーセント（0.125）", u"12.50%"},
                {u"通貨形式（1234.5）", u"¥1,235"},
                {u"ＲＧＢ（255，0，0）", u"&hFF0000"},
                {u"ＲＧＢ（1，2，300）", u"&h0102FF"},
                {u"ＲＧＢ（1，2，-1）", u""},
                {u"ＨＬＳ（0，120，240）", u"&hFF0000"},
                {u"ＨＬＳ（80，120，240）", u"&h00FF00"},
                {u"ＨＬＳ（160，120，240）", u"&h0000FF"},
                {u"ＨＬＳ（0，240，0）", u"&hFFFFFF"},
                {u"ＨＬＳ（0，120，0）", u"&h7F7F7F"},
                {u"１０進（「FF」）", u"255"},
                {u"１０進（「ｆｆ」）", u"255"},
                {u"１０進（「FFFF」）", u"-1"},
                {u"１０進（「0FFFF」）", u"65535"},
                {u"１０進（「FFFFFFFF」）", u"-1"},
                {u"１０進（「123456789」）", u""},
                {u"１０進（「FFZ」）", u"255"},
                {u"１０進（「Z」）", u"0"},
                {u"１６進（255）", u"FF"},
                {u"１６進（-1）", u"FFFFFFFF"},
                {u"１６進（2.5）", u"2"},
                {u"切り捨て（-2.7）", u"-2"},
                {u"切り捨て（3.14159，2）", u"3.14"},
                {u"切り捨て（0.29，2）", u"0.29"},
                {u"切り捨て（1234，-2）", u"1200"},
                {u"小数切り捨て（-2.7）", u"-3"},
                {u"小数切り捨て（2.7）", u"2"},
                {u"四捨五入（2.25，2）", u"2.3"},
                {u"四捨五入（2.5，0）", u"3"},
                {u"四捨五入（2.5，1）", u"3"},
                {u"四捨五入（-2.5，1）", u"-3"},
                {u"四捨五入（1.005，3）", u"1.01"},
                {u"四捨五入（1250，-2）", u"1300"},
                {u"サイン（30）", u"0.5"},
                {u"ＳＩＮ（0）", u"0"},
                {u"サイン（-90）", u"-1"},
                {u"コサイン（60）", u"0.5"},
                {u"ＣＯＳ（90）", u"0"},
                {u"タンジェント（0）", u"0"},
                {u"ＴＡＮ（1）", u"1.5574077246549"},
                {u"アークタンジェント（45）", u"0.67"},
                {u"ラジアン（180）", u"3.14159"},
                {u"絶対値（-3.5）", u"3.5"},
                {u"平方根（16）", u"4"},
                {u"平方（2）", u"1.4142135623731"},
                {u"平方根（-1）", u""},
                {u"べき乗（0）", u"1"},
                {u"べき乗（1000）", u""},
                {u"ログ（1）", u"0"},
                {u"ＬＯＧ（0）", u""},
                {u"合計（「1，2，3」，0）", u"6"},
                {u"合計（「1,2\r\n3,4」，2）", u"6"},
                {u"合計（「0.5,0.5,0.5」，0）", u"0"},  // each partial sum to the even neighbour
                {u"平均（「1，2，3」，0）", u"2"},
                {u"平均（「1,2」，0）", u"1.5"},
                {u"偏差値（「1，2，3」，0）", u"37.75,50,62.25"},
                {u"偏差値（「5，5」，0）", u"50,50"},
                {u"偏差値（「1，x，3」，0）", u"40,,60"},
                {u"論理和（5，2）", u"7"},
                {u"ＯＲ（-1，0）", u"-1"},
                {u"論理積（6，3）", u"2"},
                {u"排他的論理和（6，3）", u"5"},
                {u"ＸＯＲ（-1，-1）", u"0"},
                {u"論理等価（-1，-1）", u"-1"},
                {u"論理等価（-1，0）", u"0"},
                {u"論理包含（0，0）", u"-1"},
                {u"論理包含（-1，0）", u"0"},
                {u"論理和（3000000000，1）", u""},
            });
}

// Results are written the way arithmetic writes them, whether the text is made anew or
// is one of the small whole numbers made once; a cached text changed by its receiver
// stays unchanged for the next.
TEST(NumberFunctions, ResultTextsAreTheWrittenForm) {
    // The range runs past -1024 and 16383, the values whose neighbours are probed again below.
    // ASSERT stops at the first mismatch, where EXPECT could report thousands.
    for (int64_t i = -1100; i <= 16500; ++i)
        ASSERT_EQ(WholeNumberText(i), QString::number(i)) << i;
    for (const double value : {-1025.0, -1024.0, -1023.5, -0.0, 0.0, 0.5, 16383.0, 16383.25,
                               16384.0, 1e15, 123456789012345678.0, 0.1 + 0.2, -2.5e-7}) {
        // FormatNumber may return no value, which then counts as an empty text. Negative zero and
        // 0.1 + 0.2 are in the list because their written form is easy to get wrong.
        EXPECT_EQ(NumberText(value), FormatNumber(value).value_or(QString())) << value;
    }
    // Shared texts end in a zero like any other, for readers that rely on it.
    EXPECT_EQ(WholeNumberText(-12).constData()[3], QChar(0));
    // Index 3 is the position just behind the last character, as -12 and 123 are both three
    // characters long.
    EXPECT_EQ(NumberText(123).constData()[3], QChar(0));
    QString five = WholeNumberText(5);
    // QString shares its data until it is written to, so append has to detach five from the text
    // kept for later calls. Both functions are asked again, since either could hand out the
    // changed text.
    five.append(u'x');
    EXPECT_EQ(WholeNumberText(5), U(u"5"));
    EXPECT_EQ(NumberText(5), U(u"5"));

    Runtime rt;
    // The same edges reached from scripts, through a computed number and through a length.
    // Negative zero must come out as 0, without a sign.
    ExpectValues(rt, {
                         {u"絶対値（-16384）", u"16384"},
                         {u"切り捨て（-1024.5）", u"-1024"},
                         {u"切り捨て（16383.9）", u"16383"},
                         {u"絶対値（-0）", u"0"},
                         {u"文字数（繰り返せ（16384，「a」））", u"16384"},
                     });
}

// A function of one number reads the leading number of its argument's value, whatever
// the value is: a text that starts with a number, full-width digits, nothing at all.
TEST(NumberFunctions, SingleArgumentsAreReadAsLeadingNumbers) {
    Runtime rt;
    SetVariable(rt, U(u"Ｓ"), U(u"12abc"));
    SetVariable(rt, U(u"Ｗ"), U(u"－３．５"));
    // A null QString, which must read as 0 like a text without digits.
    SetVariable(rt, U(u"Ｅ"), QString());
    SetVariable(rt, U(u"Ｑ"), U(u"abc"));
    // The argument is evaluated first and its number read afterwards: 1－5 becomes -4, and
    // 文字数（Ｓ）－10 is 5 - 10 = -5. Blanks around a number are skipped, and an exponent belongs to it,
    // so -1e3 gives 1000. Going down from -3.5 gives -4. The root of 12 shows the written form of
    // a fraction, cut to 15 significant digits.
    ExpectValues(rt, {
                         {u"絶対値（Ｓ）", u"12"},
                         {u"絶対値（Ｗ）", u"3.5"},
                         {u"絶対値（Ｅ）", u"0"},
                         {u"絶対値（Ｑ）", u"0"},
                         {u"絶対値（1－5）", u"4"},
                         {u"絶対値（「-2.5」）", u"2.5"},
                         {u"絶対値（）", u"0"},
                         {u"絶対値（「 7 」）", u"7"},
                         {u"絶対値（-1e3）", u"1000"},
                         {u"絶対値（文字数（Ｓ）－10）", u"5"},
                         {u"小数切り捨て（Ｗ）", u"-4"},
                         {u"平方根（Ｓ）", u"3.46410161513775"},
                         {u"キャラクタ（「65x」）", u"A"},
                     });
}

// Numeric arguments read as the leading number of their value, whether the evaluation
// knew the number already (a number written in the program, a counter) or not.
TEST(NumberFunctions, ArgumentsAreReadAsTheirValuesNumbers) {
    Runtime rt;
    SetVariable(rt, U(u"Ｎ"), U(u"2"));
    SetVariable(rt, U(u"Ｃ"), U(u"3"));
    // 「007」 is 7, 1e0 is 1 and 「3x」 is 3, so these texts behave like written numbers. Ｎ and Ｃ hold
    // texts as well: Ｎ＋1 is 3, which cuts 1.2345 to 1.234. Without a second argument 四捨五入 rounds
    // to a whole number.
    ExpectValues(rt, {
                         {u"左（「abcdefghij」，「007」）", u"abcdefg"},
                         {u"右（「abcdef」，1e0）", u"f"},
                         {u"真ん中（「abcdef」，「２」，「3x」）", u"bcd"},
                         {u"四捨五入（「2.5」）", u"3"},
                         {u"四捨五入（1234.5678，-2）", u"1200"},
                         {u"繰り返せ（Ｎ，「ab」）", u"abab"},
                         {u"左（「abcdef」，Ｃ）", u"abc"},
                         {u"切り捨て（1.2345，Ｎ＋1）", u"1.234"},
                         {u"左（「abcdef」，（1＋1））", u"ab"},
                         {u"論理和（「5」，２）", u"7"},
                     });
}

TEST(NumberFunctions, RandomNumbersStayInRange) {
    Runtime rt;
    // A fixed seed makes the 500 draws the same in each run, so the check for both ends below
    // cannot fail by chance.
    rt.Random.seed(7);
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 500; ++i) {
        bool ok = false;
        const int n = ValueOf(rt, U(u"乱数（3）")).toInt(&ok);
        // toInt returns 0 for a text that is no number, which would pass the range check and count
        // as a low draw if ok were not tested first.
        ASSERT_TRUE(ok);
        ASSERT_GE(n, 0);
        ASSERT_LE(n, 3);
        sawLow |= n == 0;
        sawHigh |= n == 3;
    }
    // 乱数（3） includes both ends, so 0 and 3 must each have turned up; a range of 0 to 2 or 1 to 3
    // would fail here.
    EXPECT_TRUE(sawLow && sawHigh);
    // The same seed gives the same numbers.
    rt.Random.seed(11);
    // Two draws are joined into one text, so the comparison also covers the generator's state
    // after the first draw.
    const QString first = ValueOf(rt, U(u"乱数（1000）")) + ValueOf(rt, U(u"乱数（1000）"));
    rt.Random.seed(11);
    EXPECT_EQ(ValueOf(rt, U(u"乱数（1000）")) + ValueOf(rt, U(u"乱数（1000）")), first);
}

}  // namespace
}  // namespace vorn
