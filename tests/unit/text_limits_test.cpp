// The text length limit and what becomes of a statement that runs out of memory: the
// limit's arithmetic at its edges, and the executor's report of a failure that escapes
// a command or a function, once, at the statement's line, with the statement's
// assignment left undone.

#include "core/text_limits.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "core/runtime.h"
#include "language/variables.h"
#include "platform/user_interface.h"
#include "recording_ui.h"
#include "run/executor.h"

namespace vorn {
namespace {

QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

TEST(TextLimit, JoinedAndRepeatedLengthsAtTheEdge) {
    EXPECT_NO_THROW(CheckTextLength(kMaxTextLength));
    EXPECT_THROW(CheckTextLength(kMaxTextLength + 1), TextTooLong);
    EXPECT_NO_THROW(CheckJoinedLength(kMaxTextLength - 5, 5));
    EXPECT_THROW(CheckJoinedLength(kMaxTextLength - 5, 6), TextTooLong);
    // Lengths whose sum or product would overflow are refused, not wrapped around.
    constexpr qsizetype kHuge = std::numeric_limits<qsizetype>::max();
    EXPECT_THROW(CheckJoinedLength(kHuge, kHuge), TextTooLong);
    EXPECT_THROW(CheckJoinedLength(1, kHuge), TextTooLong);
    EXPECT_EQ(RepeatedLength(2, kMaxTextLength / 2), kMaxTextLength);
    EXPECT_THROW(RepeatedLength(2, kMaxTextLength / 2 + 1), TextTooLong);
    EXPECT_THROW(RepeatedLength(3, kHuge / 2), TextTooLong);
    EXPECT_EQ(RepeatedLength(0, kHuge), 0);
    EXPECT_EQ(RepeatedLength(5, -1), 0);
}

TEST(TextLimit, AppendingPastTheLimitLeavesTheTargetAsItWas) {
    QString target = U(u"ab");
    const QString piece = U(u"cd");
    EXPECT_THROW(
        {
            CheckJoinedLength(kMaxTextLength - 1, piece.size());
            AppendWithinLimit(target, piece);
        },
        TextTooLong);
    EXPECT_EQ(target, U(u"ab"));
    AppendWithinLimit(target, piece);
    EXPECT_EQ(target, U(u"abcd"));
}

void ThrowsBadAlloc(Runtime&) {
    throw std::bad_alloc();
}
void ThrowsTextTooLong(Runtime&) {
    ThrowTextTooLong();
}
void ThrowsOtherFailure(Runtime&) {
    throw std::runtime_error("a library's own failure");
}

// Statements whose command or function fails in the middle: the failure is reported
// once at the statement's line and the assignment around it stores nothing; a library's
// own exception is cleared without a report (a function's result is then what it
// stored, nothing). The next statement runs.
TEST(StatementGuard, FailuresEscapingAStatementAreReportedAtItsLine) {
    struct Case {
        const char16_t* statement;
        Handler command;   // registered for 落ちろ
        Handler function;  // registered for 壊れた値
        int number;        // the message number reported, -1 for no report
        const char16_t* shown;
        const char16_t* after = u"前";  // Ａ afterwards
    };
    const Case cases[] = {
        {u"落ちろ", ThrowsBadAlloc, nullptr, 0, u"メモリが足りません。"},
        {u"Ａ＝壊れた値", nullptr, ThrowsBadAlloc, 0, u"メモリが足りません。"},
        {u"Ａ＝「x」＆壊れた値", nullptr, ThrowsBadAlloc, 0, u"メモリが足りません。"},
        {u"Ａ＝壊れた値", nullptr, ThrowsTextTooLong, 499, u"文字列が長すぎます。"},
        {u"落ちろ", ThrowsTextTooLong, nullptr, 499, u"文字列の長さは最大268435456文字です。"},
        {u"「x」を表示。Ａ＝壊れた値。Ｂ＝「後」", nullptr, ThrowsTextTooLong, 499,
         u"文字列が長すぎます。"},
        {u"落ちろ", ThrowsOtherFailure, nullptr, -1, nullptr},
        {u"Ａ＝壊れた値", nullptr, ThrowsOtherFailure, -1, nullptr, u""},
    };
    for (const Case& c : cases) {
        const std::string label = U(c.statement).toStdString();
        Runtime rt;
        RecordingUi ui;
        rt.Ui = &ui;
        rt.LineCounter[0] = 6;
        if (c.command) rt.KeyedCaches.CommandHandlers.Put(U(u"落ちろ"), c.command);
        if (c.function) rt.KeyedCaches.FunctionHandlers.Put(U(u"壊れた値"), c.function);
        SetVariable(rt, U(u"Ａ"), U(u"前"));
        RunComnd(rt, U(c.statement));
        RunComnd(rt, U(u"Ｃ＝「次」"));

        EXPECT_EQ(GetVariable(rt, U(u"Ａ")), U(c.after)) << label;
        EXPECT_EQ(GetVariable(rt, U(u"Ｃ")), U(u"次")) << label;
        EXPECT_FALSE(rt.StopRequested) << label;
        if (c.number < 0) {
            EXPECT_TRUE(ui.errors.isEmpty()) << label;
            continue;
        }
        ASSERT_EQ(ui.errors.size(), 1) << label;
        EXPECT_TRUE(ui.errors[0].contains(U(c.shown))) << label;
        EXPECT_TRUE(ui.errors[0].contains(U(u"［7行目"))) << label;
        EXPECT_EQ(rt.LastErrorNumber, c.number) << label;
    }
}

// Texts that would pass the limit are refused before they are built: the statement
// reports message 499 and its variable keeps its value.
TEST(StatementGuard, TextsPastTheLimitAreNotStored) {
    const char16_t* const statements[] = {
        u"Ａ＝繰り返せ（134217729，「ab」）",
        u"Ａ＝繰り返せ（2000000000，「abc」）",
        u"Ａ＝スペース（268435457）",
        // Each "," becomes four characters: 70,000,000 of them would take 280,000,000.
        u"Ａ＝区切れ（繰り返せ（70000000，「,」），「 」）",
    };
    for (const char16_t* statement : statements) {
        Runtime rt;
        RecordingUi ui;
        rt.Ui = &ui;
        SetVariable(rt, U(u"Ａ"), U(u"前"));
        RunComnd(rt, U(statement));
        EXPECT_EQ(GetVariable(rt, U(u"Ａ")), U(u"前")) << U(statement).toStdString();
        EXPECT_EQ(rt.LastErrorNumber, 499) << U(statement).toStdString();
        EXPECT_EQ(ui.errors.size(), 1) << U(statement).toStdString();
    }
}

// The sentences after the one that failed still run.
TEST(StatementGuard, LaterSentencesOfTheLineRunAfterAFailure) {
    Runtime rt;
    RecordingUi ui;
    rt.Ui = &ui;
    rt.KeyedCaches.FunctionHandlers.Put(U(u"壊れた値"), ThrowsTextTooLong);
    RunComnd(rt, U(u"Ａ＝「前」。Ａ＝壊れた値。Ｂ＝Ａ＆「後」"));
    EXPECT_EQ(GetVariable(rt, U(u"Ｂ")), U(u"前後"));
    EXPECT_EQ(ui.errors.size(), 1);
}

}  // namespace
}  // namespace vorn
