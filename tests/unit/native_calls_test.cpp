// 呼び出せ and CallDllFunction: script values as native arguments, results, write-back to
// variables, and the failures the command reports.

#include "language/native_calls.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include "run/executor.h"
#include "core/runtime.h"
#include "language/variables.h"
#include "platform/native_library.h"

namespace vorn {
namespace {

const QString kTestLibrary = QStringLiteral(VORNELIA_TEST_LIBRARY);

// Most tests go through Call, which looks a function up in library_ and hands its address to
// CallDllFunction, then read variables back from rt_. The command tests use RunComnd instead,
// which has to find the library by name from rt_.ProgramPath. GoogleTest builds a new fixture for
// each test, so variables and error numbers never pass from one to another.
class NativeCalls : public ::testing::Test {
  protected:
    void SetUp() override {
        library_ = NativeLibrary::Load(kTestLibrary, QString());
        // A fatal failure in SetUp keeps the test body from running, so the tests may use library_
        // without checking it.
        ASSERT_TRUE(library_);
        // Programs find their libraries beside them: the test library is libvorntest.so.
        rt_.ProgramPath = QFileInfo(kTestLibrary).absolutePath() + QStringLiteral("/test.vorn");
    }

    int32_t Call(const char* function, const QString& arguments) {
        void* address = library_->Symbol(QString::fromLatin1(function));
        // ASSERT_NE cannot stand in a function that returns a value. After a failed look-up the
        // null address goes on to CallDllFunction, which reports 604 and returns 0.
        EXPECT_NE(address, nullptr) << function;
        return CallDllFunction(rt_, address, arguments);
    }

    // A name that has no variable reads as kNotFound, which is how the tests show that nothing was
    // created.
    QString Variable(const QString& name) { return GetVariable(rt_, name); }

    Runtime rt_;
    std::unique_ptr<NativeLibrary> library_;
};

struct ArgumentCase {
    const char16_t* arguments;
    const char* function;
    int32_t expected;
};

// An empty or blank list means no arguments at all. The 204 equals 1×1 + 2×2 + … + 8×8, and both
// texts given to vorntest_mixed are three bytes long, so they share one result. In code page 932
// 日本 is four bytes, beginning 0x93 0xFA.
const ArgumentCase kArgumentCases[] = {
    {u"", "vorntest_answer", 42},
    {u"  ", "vorntest_answer", 42},
    {u"3,4", "vorntest_add", 7},
    {u"3、4", "vorntest_add", 7},
    {u"３，４", "vorntest_add", 7},  // full-width digits are numbers too
    {u"-10, 4", "vorntest_add", -6},
    // To the nearest whole number, halves to the even neighbour.
    {u"2.5,0", "vorntest_add", 2},
    {u"3.5,0", "vorntest_add", 4},
    {u"-2.5,0", "vorntest_add", -2},
    {u"2.6,0", "vorntest_add", 3},
    {u"1e3,0", "vorntest_add", 1000},
    {u"1,2,3,4,5,6,7,8", "vorntest_weighted_sum", 204},
    {u"1,「abc」,2", "vorntest_mixed", 1032},
    {u"1,「a,b」,2", "vorntest_mixed", 1032},  // a separator inside 「」 stays in the text
    // A number written in 「」 is a text.
    {u"「12345」", "vorntest_byte_length", 5},
    {u"「」", "vorntest_byte_length", 0},
    // Texts go over in the system code page.
    {u"「日本」", "vorntest_byte_length", 4},
    {u"「日本」,0", "vorntest_byte_at", 0x93},
    {u"「日本」,1", "vorntest_byte_at", 0xFA},
};

TEST_F(NativeCalls, ArgumentsAndResults) {
    for (const ArgumentCase& c : kArgumentCases) {
        const QString arguments = QString::fromUtf16(c.arguments);
        EXPECT_EQ(Call(c.function, arguments), c.expected) << arguments.toStdString();
        // A failed call also returns 0, the same as the length of 「」, so only the error number
        // tells the two apart.
        EXPECT_EQ(rt_.LastErrorNumber, 0) << arguments.toStdString();
    }
}

TEST_F(NativeCalls, TextWrittenBackToItsVariable) {
    // The 32 spaces show where the text ends on the way back: it is read up to the zero byte the
    // function wrote, and the spaces behind that do not return.
    SetVariable(rt_, QStringLiteral("Ｂ"), QString(32, u' '));
    EXPECT_EQ(Call("vorntest_write_hello", QStringLiteral("Ｂ")), 5);
    EXPECT_EQ(Variable(QStringLiteral("Ｂ")), QStringLiteral("hello"));

    SetVariable(rt_, QStringLiteral("Ｄ"), QString());
    Call("vorntest_write_japanese", QStringLiteral("Ｄ"));
    EXPECT_EQ(Variable(QStringLiteral("Ｄ")), QStringLiteral("日本"));
}

TEST_F(NativeCalls, ShortTextHasRoomForLongerOutput) {
    SetVariable(rt_, QStringLiteral("Ｃ"), QString());
    // The variable is empty, yet the function may write 1000 bytes of code 120, the letter x, into
    // its buffer.
    EXPECT_EQ(Call("vorntest_fill", QStringLiteral("Ｃ,1000,120")), 1000);
    EXPECT_EQ(Variable(QStringLiteral("Ｃ")), QString(1000, u'x'));
    // Two bytes of text, the zero byte and 1021 bytes of room add up to a buffer of 1024.
    EXPECT_EQ(Call("vorntest_room_after", QStringLiteral("「ab」,1021")), 1021);
}

TEST_F(NativeCalls, IntegerWrittenBackAsItsWholeNumber) {
    SetVariable(rt_, QStringLiteral("Ｅ"), QStringLiteral("2.6"));
    // 2.6 is passed as 3. The variable then holds the number that was passed, not the text it had
    // before, although vorntest_add only reads its arguments.
    EXPECT_EQ(Call("vorntest_add", QStringLiteral("Ｅ,0")), 3);
    EXPECT_EQ(Variable(QStringLiteral("Ｅ")), QStringLiteral("3"));
}

// With the brackets the text would be seven bytes in code page 932, two for each bracket and three
// for abc. The shortened text is also what goes back into the variable, even though the function
// only measures it.
TEST_F(NativeCalls, ValueStillInQuotesLosesOnePair) {
    SetVariable(rt_, QStringLiteral("Ｆ"), QStringLiteral("「abc」"));
    EXPECT_EQ(Call("vorntest_byte_length", QStringLiteral("Ｆ")), 3);
    EXPECT_EQ(Variable(QStringLiteral("Ｆ")), QStringLiteral("abc"));
}

TEST_F(NativeCalls, LiteralsNumbersAndConstantsAreNotWrittenBack) {
    // The function does write into the buffer made for the literal. Both spellings are checked,
    // with and without brackets, since either could wrongly become a variable's name.
    Call("vorntest_write_hello", QStringLiteral("「abc」"));
    EXPECT_EQ(Variable(QStringLiteral("「abc」")), kNotFound);
    EXPECT_EQ(Variable(QStringLiteral("abc")), kNotFound);
    Call("vorntest_add", QStringLiteral("5,7"));
    EXPECT_EQ(Variable(QStringLiteral("5")), kNotFound);
    // はい is the constant 6: an integer argument, and no variable of that name appears.
    EXPECT_EQ(Call("vorntest_add", QStringLiteral("はい,1")), 7);
    EXPECT_EQ(Variable(QStringLiteral("はい")), kNotFound);
}

// Texts that compute a value are not names: nothing may come to hide the function 左.
TEST_F(NativeCalls, ExpressionsAndCallsAreNotWrittenBack) {
    EXPECT_EQ(Call("vorntest_add", QStringLiteral("１＋２,1")), 4);
    EXPECT_EQ(Variable(QStringLiteral("１＋２")), kNotFound);
    // 左 takes the first two characters, "ab". The separator inside its brackets belongs to that
    // call and does not split the argument list.
    EXPECT_EQ(Call("vorntest_byte_length", QStringLiteral("左（「abcd」，2）")), 2);
    Call("vorntest_write_hello", QStringLiteral("左（「abcd」，2）"));
    EXPECT_EQ(Variable(QStringLiteral("左")), kNotFound);
    EXPECT_EQ(Variable(QStringLiteral("左（「abcd」，2）")), kNotFound);
    // A variable that is only part of an expression must keep its value, although its name ends
    // the argument's text.
    SetVariable(rt_, QStringLiteral("名前"), QStringLiteral("x"));
    Call("vorntest_write_hello", QStringLiteral("「a」＆名前"));
    EXPECT_EQ(Variable(QStringLiteral("名前")), QStringLiteral("x"));
}

// Elements count from one, so Ａ（2） is "b", one byte long. It has the same shape as the call 左（…）
// above, but Ａ is a variable, so the result replaces that element and leaves its neighbours alone.
TEST_F(NativeCalls, ArrayElementWrittenBack) {
    SetVariable(rt_, QStringLiteral("Ａ"), QStringLiteral("a,b,c"));
    EXPECT_EQ(Call("vorntest_byte_length", QStringLiteral("Ａ（2）")), 1);
    Call("vorntest_write_hello", QStringLiteral("Ａ（2）"));
    EXPECT_EQ(Variable(QStringLiteral("Ａ")), QStringLiteral("a,hello,c"));
}

TEST_F(NativeCalls, IntegerOutOfRangeFails) {
    SetVariable(rt_, QStringLiteral("Ｇ"), QStringLiteral("keep"));
    // 3000000000 exceeds 2147483647, the largest 32-bit signed integer. The text argument before
    // it is fine by itself, yet the failure must leave its variable untouched too.
    EXPECT_EQ(Call("vorntest_fill", QStringLiteral("Ｇ,3000000000,120")), 0);
    EXPECT_EQ(rt_.LastErrorNumber, 604);
    EXPECT_EQ(Variable(QStringLiteral("Ｇ")), QStringLiteral("keep"));
}

TEST_F(NativeCalls, NoAddressFails) {
    EXPECT_EQ(CallDllFunction(rt_, nullptr, QStringLiteral("1")), 0);
    EXPECT_EQ(rt_.LastErrorNumber, 604);
}

// The command takes its argument list from それ (Response), the library and function
// from its で-argument.
TEST_F(NativeCalls, CommandCallsAndLeavesTheResultInResponse) {
    rt_.Response = QStringLiteral("3,4");
    // SetUp placed the program beside the test library, so vorntest.dll is found there as
    // libvorntest.so. The part after の names the function.
    RunComnd(rt_, QStringLiteral("vorntest.dllのvorntest_addで呼び出せ"));
    EXPECT_EQ(rt_.LastErrorNumber, 0);
    EXPECT_EQ(rt_.Response, QStringLiteral("7"));

    rt_.Response = QStringLiteral("100");
    RunComnd(rt_, QStringLiteral("vorntest.dll の vorntest_identity で呼び出せ"));
    // The library's vorntest_identity returns its argument plus one, so 101 can only be the result
    // and not the 100 left over from the argument list.
    EXPECT_EQ(rt_.Response, QStringLiteral("101"));

    rt_.Response = QStringLiteral("5");
    RunComnd(rt_, QStringLiteral("libc.so.6のabsで呼び出せ"));
    EXPECT_EQ(rt_.Response, QStringLiteral("5"));
}

struct FailureCase {
    const char16_t* statement;
    int message;
    const char16_t* shown;
};

// Without の the whole で-argument is the library and the function's name is empty, which gives 602
// with a blank name. With no で-argument the library's name is empty as well, and that is reported
// first, as 601.
const FailureCase kFailureCases[] = {
    {u"vorntest_missing.dllのvorntest_addで呼び出せ", 601,
     u"DLLファイル　vorntest_missing.dllが見つかりません。"},
    {u"vorntest.dllのvorntest_missingで呼び出せ", 602,
     u"DLL関数　vorntest_missingが見つかりません。"},
    {u"vorntest.dllで呼び出せ", 602, u"DLL関数　が見つかりません。"},
    {u"呼び出せ", 601, u"DLLファイル　が見つかりません。"},
};

TEST_F(NativeCalls, CommandReportsMissingLibraryOrFunction) {
    for (const FailureCase& c : kFailureCases) {
        const QString statement = QString::fromUtf16(c.statement);
        // All cases share one runtime, so both fields are set anew; otherwise the 602 of one case
        // could pass for the result of the next.
        rt_.Response = QStringLiteral("3,4");
        rt_.LastErrorNumber = 0;
        RunComnd(rt_, statement);
        EXPECT_EQ(rt_.LastErrorNumber, c.message) << statement.toStdString();
        EXPECT_EQ(rt_.LastErrorMessage, QString::fromUtf16(c.shown)) << statement.toStdString();
        EXPECT_EQ(rt_.Response, QStringLiteral("3,4")) << statement.toStdString();
    }
}

TEST_F(NativeCalls, RefusedWhenSecurityForbids) {
    rt_.SecurityEnabled = 0;
    SetVariable(rt_, QStringLiteral("Ｂ"), QStringLiteral("before"));
    // The argument list is the variable's name, so a call that slipped through would show up as
    // "hello" in Ｂ.
    rt_.Response = QStringLiteral("Ｂ");
    RunComnd(rt_, QStringLiteral("vorntest.dllのvorntest_write_helloで呼び出せ"));
    EXPECT_EQ(rt_.LastErrorNumber, 99);
    EXPECT_EQ(Variable(QStringLiteral("Ｂ")), QStringLiteral("before"));
    EXPECT_EQ(rt_.Response, QStringLiteral("Ｂ"));

    // A trusted run is not asked.
    rt_.TrustedRun = kTrue;
    // SecurityEnabled is still 0, so TrustedRun alone lets the call through. The refused command
    // left Ｂ in Response, and it serves here as the argument list once more.
    RunComnd(rt_, QStringLiteral("vorntest.dllのvorntest_write_helloで呼び出せ"));
    EXPECT_EQ(Variable(QStringLiteral("Ｂ")), QStringLiteral("hello"));
    EXPECT_EQ(rt_.Response, QStringLiteral("5"));
}

}  // namespace
}  // namespace vorn
