// Values: ValueOf's order of interpretations, the arithmetic of Calculate, number texts
// and the written form of results.

#include "language/values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "core/caches.h"
#include "core/runtime.h"
#include "language/variables.h"

namespace vorn {
namespace {

// Turns a table literal into a QString; without a length the conversion stops at the first zero
// unit.
QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Gives UTF-8 text that the test framework can print in a failure message.
std::string S(const QString& text) {
    return text.toStdString();
}

// A runtime whose error reports go to the (absent) error procedure: nothing is shown,
// and LastErrorNumber tells what was reported.
struct Quiet {
    Quiet() { rt.ErrorMode = ErrorModeValue::Procedure; }
    Runtime rt;
};

// Row shared by the tables of ValueOf and Calculate; tables with other columns declare their own
// row types.
struct Case {
    const char16_t* text;
    const char16_t* expected;
};

TEST(ValueOf, ResolvesInTheDocumentedOrder) {
    Quiet q;
    Runtime& rt = q.rt;
    SetVariable(rt, U(u"Ａ"), U(u"a,b,c"));
    SetVariable(rt, U(u"名前"), U(u"太郎"));
    SetVariable(rt, U(u"Ｚ"), U(u"z"));
    SetVariable(rt, U(u"Ｎ"), U(u"5"));
    // Gives 日付 a value so that its row shows the variable answering for that name.
    SetVariable(rt, U(u"日付"), U(u"hidden"));
    // The order shows where two readings compete. Ｎ＆Ｎ＆「-」＆Ｎ joins to 55-5, and the joined text is
    // not calculated again. 「a」＋「b」 begins and ends with quotes, so only the outer two go and the
    // ＋ stays text. In 「［5］と［Ｎ＋1］」 the first bracket gives nothing and the second 5 + 1 = 6. 007
    // keeps its zeros as a number text but loses them once 007＋0 is calculated.
    const Case cases[] = {
        // Literals and number texts.
        {u"「あいう」", u"あいう"},
        {u"「」", u""},
        {u"「a＋b」", u"a＋b"},
        {u"「a」＋「b」", u"a」＋「b"},
        {u"  「 x 」　", u" x "},
        {u"007", u"007"},
        {u"１２３", u"１２３"},
        {u"-1.5e3", u"-1.5e3"},
        {u"", u""},
        {u"　 ", u""},
        // Concatenation outside brackets only.
        {u"「a」＆「b」", u"ab"},
        {u"「x＆y」＆Ｚ", u"x＆yz"},
        {u"Ｎ＆Ｎ＆「-」＆Ｎ", u"55-5"},
        {u"（1＆2）", u"1＆2"},
        {u"＆", u""},
        // Interpolation.
        {u"「こんにちは［名前］さん」", u"こんにちは太郎さん"},
        {u"「こんにちは［未設定］さん」", u"こんにちはさん"},
        {u"［名前］です", u"太郎です"},
        {u"「［5］と［Ｎ＋1］」", u"と6"},
        {u"「a［名前」", u"a［名前"},
        {u"左（［名前］，1）", u"太"},
        // Arithmetic.
        {u"１＋２＊３", u"7"},
        {u"（１＋２）＊３", u"9"},
        {u"-2＋5", u"3"},
        {u"2＊（-3）", u"-6"},
        {u"7％3", u"1"},
        {u"7￥2", u"3"},
        {u"2＾10", u"1024"},
        {u"10÷4", u"2.5"},
        {u"6／2", u"3"},
        {u"0.1＋0.2", u"0.3"},
        {u"007＋0", u"7"},
        {u"Ｎ×Ｎ", u"25"},
        {u"5＋", u"5＋"},
        // Variables, elements, functions and constants.
        {u"Ａ", u"a,b,c"},
        {u"ａ", u"a,b,c"},
        {u"Ａ（2）", u"b"},
        {u"（Ａ）", u"a,b,c"},
        {u"日付", u"hidden"},
        {u"はい", u"6"},
        {u"キャンセル", u"2"},
        {u"左（「abc」，2）", u"ab"},
        {u"文字数（Ａ）＋1", u"6"},
        // Words that name nothing are their own value.
        {u"こんにちは", u"こんにちは"},
        {u"（こんにちは）", u"こんにちは"},
        {u"左（Ａ，1）右（Ａ，1）", u"左（Ａ，1）右（Ａ，1）"},
    };
    for (const Case& c : cases) {
        // The rows share one runtime, so the number is cleared to keep an earlier report from
        // failing a later row.
        rt.LastErrorNumber = 0;
        EXPECT_EQ(ValueOf(rt, U(c.text)), U(c.expected)) << S(U(c.text));
        EXPECT_EQ(rt.LastErrorNumber, 0) << S(U(c.text));
    }
}

TEST(ValueOf, NameWithArgumentThatNamesNothingReportsMessage6) {
    Quiet q;
    EXPECT_EQ(ValueOf(q.rt, U(u"未定義（1）")), U(u"未定義（1）"));
    EXPECT_EQ(q.rt.LastErrorNumber, 6);
    EXPECT_EQ(q.rt.LastErrorMessage, U(u"「未定義」という関数または配列は、見つかりません。"));
    // The argument was offered to a procedure of that name and taken back.
    EXPECT_EQ(GetVariable(q.rt, U(u"未定義")), kNotFound);
    EXPECT_TRUE(q.rt.VariableNames.Names().isEmpty());

    // Cleared to show that the bare name, unlike the name with an argument, is a plain word and
    // reports nothing.
    q.rt.LastErrorNumber = 0;
    EXPECT_EQ(ValueOf(q.rt, U(u"未定義")), U(u"未定義"));
    EXPECT_EQ(q.rt.LastErrorNumber, 0);
}

// The register holds the text between the brackets as written, with its wide comma, and a name
// without brackets empties it again. The values returned do not matter here.
TEST(ValueOf, SetsFunctionArgFromCallSyntax) {
    Quiet q;
    ValueOf(q.rt, U(u"何か（1，2）"));
    EXPECT_EQ(q.rt.FunctionArg, U(u"1，2"));
    ValueOf(q.rt, U(u"何か"));
    EXPECT_EQ(q.rt.FunctionArg, QString());
}

TEST(ValueOf, ProcedureInExpressionGivesItsResultVariable) {
    Quiet q;
    Runtime& rt = q.rt;
    // The procedure 三倍 finds its argument in the variable of its own name and leaves its result
    // there: 4 comes in and 4 * 3 = 12 goes out. 何もしない stores nothing.
    rt.ProgramLines = {U(u"'"),      U(u"手順は　三倍"),       U(u"三倍は　三倍＊3"),
                       U(u"終わり"), U(u"手順は　何もしない"), U(u"終わり")};
    // The joined text repeats the same lines with CRLF ends, so the two forms of the program
    // agree.
    rt.ProgramText = rt.ProgramLines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    EXPECT_EQ(ValueOf(rt, U(u"三倍（4）")), U(u"12"));
    EXPECT_EQ(rt.Response, U(u"4"));
    // The variable that carried argument and result is gone after the call.
    EXPECT_EQ(GetVariable(rt, U(u"三倍")), kNotFound);
    // The argument is evaluated before the call: 2 + 3 = 5, then 5 * 3 = 15, and the 1 is added to
    // the result.
    EXPECT_EQ(ValueOf(rt, U(u"三倍（2＋3）＋1")), U(u"16"));
    // A second call in the same statement is an expression call too, whatever the
    // first one left in the registers.
    rt.CommandWord = U(u"表示");
    // The calls give 3 and 6. Both must run as expression calls although CommandWord names a
    // command, and the register must still hold that command afterwards.
    EXPECT_EQ(ValueOf(rt, U(u"三倍（1）＋三倍（2）")), U(u"9"));
    EXPECT_EQ(rt.CommandWord, U(u"表示"));
    // A procedure that never sets its own variable yields the not-found value, and this is not an
    // error.
    EXPECT_EQ(ValueOf(rt, U(u"何もしない")), kNotFound);
    EXPECT_EQ(rt.LastErrorNumber, 0);
}

// Deep enough that one nested call per level would put 100,000 frames on the stack.
constexpr int kLevels = 100000;

TEST(ValueOf, LongConcatenationChainNeedsNoRecursion) {
    {
        Quiet q;
        QString chain;
        for (int i = 0; i < kLevels; ++i)
            chain += QStringLiteral("「a」＆");
        chain += QStringLiteral("「b」");
        const QString value = ValueOf(q.rt, chain);
        // Each link adds one "a" and the final literal adds the "b", hence one more than the
        // number of links.
        EXPECT_EQ(value.size(), kLevels + 1);
        EXPECT_TRUE(value.endsWith(u"ab"));
    }
}

TEST(ValueOf, DeepParenthesesNeedNoRecursion) {
    {
        Quiet q;
        const QString nested =
            QString(kLevels, u'（') + QStringLiteral("1＋2") + QString(kLevels, u'）');
        EXPECT_EQ(ValueOf(q.rt, nested), U(u"3"));
        const QString plain =
            QString(kLevels, u'（') + QStringLiteral("x") + QString(kLevels, u'）');
        // Only a non-empty result is required for the plain word; the exact text is left open.
        EXPECT_FALSE(ValueOf(q.rt, plain).isEmpty());
    }
}

TEST(ValueOf, DeepCallNestingEndsWithAMessage) {
    // Every level of a call copies its argument, so the depth limit is what ends this;
    // 10,000 levels are far beyond it.
    constexpr int kCallLevels = 10000;
    Quiet q;
    // Ａ needs a value so that Ａ（…） reads as an element of a known name and not as an unknown
    // function.
    SetVariable(q.rt, U(u"Ａ"), U(u"1"));
    QString deep;
    for (int i = 0; i < kCallLevels; ++i)
        deep += QStringLiteral("Ａ（");
    deep += u'1';
    deep += QString(kCallLevels, u'）');
    ValueOf(q.rt, deep);
    // The run is told to stop, and the message says that the nesting is too deep.
    EXPECT_NE(q.rt.StopRequested, 0);
    EXPECT_TRUE(q.rt.LastErrorMessage.contains(U(u"深すぎ")));
    // The levels entered before the limit must all be counted back on the way out, or later
    // evaluations would start with less depth left.
    EXPECT_EQ(q.rt.NestingDepth, 0);
}

TEST(Calculate, Arithmetic) {
    Quiet q;
    Runtime& rt = q.rt;
    SetVariable(rt, U(u"Ａ"), U(u"4"));
    // Only the leading number of a value counts in arithmetic, so 5円 adds as 5.
    SetVariable(rt, U(u"Ｔ"), U(u"5円"));
    SetVariable(rt, U(u"Ｌ"), U(u"10,20,30"));
    const Case cases[] = {
        {u"8-3-2", u"3"},
        {u"2^3^2", u"64"},
        {u"-2^2", u"-4"},
        {u"(-2)^2", u"4"},
        {u"-(2+3)", u"-5"},
        {u"2*-3", u"-6"},
        {u"2^-1", u"0.5"},
        {u"1--1", u"2"},
        {u"2*-(1+2)", u"-6"},
        {u"2*+3", u"6"},
        {u"+(2)*3", u"6"},
        {u"1+2*3-4/2", u"5"},
        {u"(1+2)*(3+4)", u"21"},
        {u"１＋２", u"3"},
        {u"Ａ＊Ａ", u"16"},
        {u"Ａ ＋ 1", u"5"},
        {u"1 2+3", u"1"},  // two operands left: the bottom one is the result
        {u"Ｌ（2）＋1", u"21"},
        {u"Ｌ(3)+1", u"31"},
        {u"左（「12 3」，2）＋1", u"13"},
        {u"Ｔ＋1", u"6"},
        {u"未定義＋1", u"1"},
        {u"1e-3+1", u"1.001"},
        {u"１Ｅ＋２＋１", u"101"},
        {u"-7%3", u"-1"},
        {u"7%-3", u"1"},
        {u"-7\\2", u"-3"},
        {u"7.5%2", u"0"},
        {u"2.5\\1", u"2"},
        {u"3.5\\1", u"4"},
        // Failed steps contribute 0 and the evaluation goes on.
        {u"1/0", u"0"},
        {u"1/0+5", u"5"},
        {u"5%0", u"0"},
        {u"5\\0", u"0"},
        {u"0^-1", u"0"},
        {u"(-8)^0.5+1", u"1"},
        {u"3000000000%2+1", u"1"},
        {u"-2147483648\\-1", u"0"},
        // No expression of two tokens, operators without operands, no written form.
        {u"5", u""},
        {u"(5)", u""},
        {u"5+", u""},
        {u"+", u""},
        {u"*3", u""},
        {u"10^400", u""},
        {u"1e308*10", u""},
        {u"80000000000000000000000000000+0", u""},
        {u"79228162514264300000000000000+0", u"79228162514264300000000000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Calculate(rt, U(c.text)), U(c.expected)) << S(U(c.text));
    // Division by zero and the other failed steps give 0 without leaving an error number.
    EXPECT_EQ(rt.LastErrorNumber, 0);
}

TEST(Calculate, CachesThePostfixFormByText) {
    Quiet q;
    Runtime& rt = q.rt;
    SetVariable(rt, U(u"Ａ"), U(u"1"));
    EXPECT_EQ(Calculate(rt, U(u"Ａ＋２＊３")), U(u"7"));
    // The key is the expression as written. The stored form keeps the operands as typed but writes
    // the operators in ASCII, with * before + because it binds tighter.
    EXPECT_EQ(rt.KeyedCaches.Text[kTextPostfix].Get(U(u"Ａ＋２＊３")), U(u"Ａ ２ ３ * +"));
    EXPECT_EQ(rt.KeyedCaches.Text[kTextPostfix].Get(U(u"-2*-3")), QString());
    Calculate(rt, U(u"-2*-3"));
    // A sign becomes a multiplication by -1: (-1 * 2) * (3 * -1) = 6. The leading sign puts its -1
    // before the operand, the sign after an operator puts it behind.
    EXPECT_EQ(rt.KeyedCaches.Text[kTextPostfix].Get(U(u"-2*-3")), U(u"-1 2 * 3 -1 * *"));

    // The cached form reads the variables afresh.
    SetVariable(rt, U(u"Ａ"), U(u"10"));
    // The cache holds the name Ａ and not its value, so the new 10 gives 10 + 2 * 3 = 16.
    EXPECT_EQ(Calculate(rt, U(u"Ａ＋２＊３")), U(u"16"));
    rt.KeyedCaches.Reset();
    EXPECT_EQ(rt.KeyedCaches.Text[kTextPostfix].Size(), 0);
    EXPECT_EQ(Calculate(rt, U(u"Ａ＋２＊３")), U(u"16"));
}

// (What the loop costs is a bench figure: bench/programs/a_increment_1m.)
TEST(Calculate, LoopOfAssignments) {
    Runtime rt;
    SetVariable(rt, U(u"Ａ"), U(u"0"));
    const QString expression = U(u"Ａ＋１");
    const QString name = U(u"Ａ");
    // Each round reads the value stored by the round before, so a stale result for the repeated
    // expression would show in the final count.
    for (int i = 0; i < 200000; ++i)
        SetVariable(rt, name, ValueOf(rt, expression));
    EXPECT_EQ(GetVariable(rt, name), U(u"200000"));
}

TEST(FormatNumber, PlainDecimalWith15SignificantDigits) {
    struct NumberCase {
        double value;
        const char* expected;  // nullptr: no written form
    };
    // A value is first rounded to 15 significant digits, then to at most 28 decimals with halves
    // to even. So 1.234e-27 keeps 12 units of the last decimal, 2.5e-28 becomes 2 units and
    // 3.5e-28 becomes 4, while 1e-29 vanishes. At the top 7.92281625142643e28 is still written and
    // 7.92281625142644e28 is not; negative zero loses its sign.
    const NumberCase cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {3, "3"},
        {-2.5, "-2.5"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {123456789012345678.0, "123456789012346000"},
        {1e20, "100000000000000000000"},
        {1.5e-10, "0.00000000015"},
        {1e-28, "0.0000000000000000000000000001"},
        {1.234e-27, "0.0000000000000000000000000012"},
        {2.5e-28, "0.0000000000000000000000000002"},
        {3.5e-28, "0.0000000000000000000000000004"},
        {1e-29, "0"},
        {6e-29, "0.0000000000000000000000000001"},
        {79228162514264337593543950335.0, "79228162514264300000000000000"},
        {7.92281625142644e28, nullptr},
        {1e29, nullptr},
        {-1e29, nullptr},
        {std::numeric_limits<double>::infinity(), nullptr},
        {std::nan(""), nullptr},
    };
    for (const NumberCase& c : cases) {
        const std::optional<QString> written = FormatNumber(c.value);
        if (c.expected) {
            // An ASSERT, because the next line reads the optional and must not do so when it is
            // empty.
            ASSERT_TRUE(written.has_value()) << c.value;
            EXPECT_EQ(S(*written), c.expected) << c.value;
        } else {
            EXPECT_FALSE(written.has_value()) << c.value;
        }
    }
}

TEST(NumberTexts, RecognisedAndRead) {
    struct NumberCase {
        const char16_t* text;
        bool isNumber;
        double leading;  // ToNumber
    };
    // ToNumber reads the longest number at the start, or 0 if there is none, so 1e+ gives 1
    // because the unfinished exponent is left out. The whole text must be a number for the other
    // two functions, apart from spaces around it. 1e999 still counts as a number although its
    // value is infinite.
    const NumberCase cases[] = {
        {u"0", true, 0},
        {u"007", true, 7},
        {u"-12", true, -12},
        {u"+3", true, 3},
        {u" 4 ", true, 4},
        {u"　5　", true, 5},
        {u"1.5", true, 1.5},
        {u".5", true, 0.5},
        {u"5.", true, 5},
        {u"1e3", true, 1000},
        {u"2E-2", true, 0.02},
        {u"１２", true, 12},
        {u"－１．５", true, -1.5},
        {u"１ｅ２", true, 100},
        {u"1e999", true, std::numeric_limits<double>::infinity()},
        {u"1e-999", true, 0},
        {u"", false, 0},
        {u".", false, 0},
        {u"-", false, 0},
        {u"1.2.3", false, 1.2},
        {u"1e", false, 1},
        {u"1e+", false, 1},
        {u"12abc", false, 12},
        {u"5円", false, 5},
        {u"１２円", false, 12},
        {u"1,000", false, 1},
        {u"&H10", false, 0},
        {u"abc", false, 0},
        {u"- 5", false, 0},
        {u"1 2", false, 1},
    };
    for (const NumberCase& c : cases) {
        const QString text = U(c.text);
        EXPECT_EQ(IsNumberText(text), c.isNumber) << S(text);
        EXPECT_EQ(ToNumber(text), c.leading) << S(text);
        EXPECT_EQ(ParseNumberText(text).has_value(), c.isNumber) << S(text);
        // Only rows marked as numbers are dereferenced. The comparison is exact, so both readers
        // must produce the very same double.
        if (c.isNumber) {
            EXPECT_EQ(*ParseNumberText(text), c.leading) << S(text);
        }
    }
}

// The argument is evaluated and the leading number of the result is taken. 何か is its own value and
// begins with no digit, which gives 0.
TEST(NumberOf, EvaluatesFirst) {
    Quiet q;
    SetVariable(q.rt, U(u"Ａ"), U(u"３円"));
    EXPECT_EQ(NumberOf(q.rt, U(u"Ａ")), 3);
    EXPECT_EQ(NumberOf(q.rt, U(u"2＊Ａ")), 6);
    EXPECT_EQ(NumberOf(q.rt, U(u"「12」")), 12);
    EXPECT_EQ(NumberOf(q.rt, U(u"何か")), 0);
}

TEST(HasOperator, IgnoresTheLastCharacterAndQuotes) {
    struct OperatorCase {
        const char16_t* text;
        bool expected;
    };
    // Parentheses do not hide an operator, quotes do if they balance in the whole text. In 」+「 the
    // counts balance overall but differ at the +, so it counts as quoted. The join sign ＆ is not
    // an operator here.
    const OperatorCase cases[] = {
        {u"1+2", true},      {u"１＋２", true},  {u"a×b", true},   {u"a÷b", true},
        {u"a￥b", true},     {u"a％b", true},    {u"a\\b", true},  {u"-a", true},
        {u"5＋", false},     {u"＋", false},     {u"", false},     {u"abc", false},
        {u"「a+b」", false}, {u"「a」+b", true}, {u"「a+b", true}, {u"」+「", false},
        {u"（a+b）", true},  {u"a＆b", false},
    };
    for (const OperatorCase& c : cases)
        EXPECT_EQ(HasOperator(U(c.text)), c.expected) << S(U(c.text));
}

// (How long the scan of a huge text takes is a bench figure:
// bench/generate/j_long_line_20mb.py.)
TEST(HasOperator, HugeText) {
    // One million openers precede the first + and as many closers follow it, so it is inside.
    QString text = QString(1000000, u'「') + QStringLiteral("+") + QString(1000000, u'」');
    EXPECT_FALSE(HasOperator(text));
    // Before the added + all quotes are closed, so the same text now has an operator outside them,
    // and it is not the last character.
    text += QStringLiteral("+1");
    EXPECT_TRUE(HasOperator(text));
}

}  // namespace
}  // namespace vorn
