// The statement executor's remembered plans: a program line keeps the plan of its text
// only while it is the same line, and a plan keeps what it took from the caches of a
// run only for that run.

#include "run/executor.h"

#include <gtest/gtest.h>

#include "run/run_loop.h"
#include "core/runtime.h"
#include "language/variables.h"

namespace vorn {
namespace {

QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

struct Quiet {
    Quiet() { rt.ErrorMode = ErrorModeValue::Procedure; }
    Runtime rt;
};

// Programs run one after the other in one runtime, as the engine runs them: lines at
// the same places with other texts, the same texts at other places, procedures that
// moved. Each must compute what it would compute alone.
TEST(RunProgram, LaterProgramsDoNotRunTheLinesOfEarlierOnes) {
    struct ProgramCase {
        const char16_t* program;
        const char16_t* variable;
        const char16_t* expected;
    };
    const ProgramCase cases[] = {
        {u"Ｔ＝０\r\n3回繰り返\r\n　　Ｔ＝Ｔ＋１\r\n繰り返し終わり", u"Ｔ", u"3"},
        {u"Ｔ＝０\r\n3回繰り返\r\n　　Ｔ＝Ｔ＋１０\r\n繰り返し終わり", u"Ｔ", u"30"},
        {u"Ｔ＝５\r\n3回繰り返\r\n　　Ｔ＝Ｔ＋１\r\n繰り返し終わり", u"Ｔ", u"8"},
        {u"Ｔ＝０\r\nＩに1から4まで繰り返\r\n　　もし　Ｉ％２＝０　なら　Ｔ＝Ｔ＋Ｉ\r\n繰り返し終わ"
         u"り",
         u"Ｔ", u"6"},
        {u"Ｔ＝０\r\nＩに1から4まで繰り返\r\n　　もし　Ｉ％２＝１　なら　Ｔ＝Ｔ＋Ｉ\r\n繰り返し終わ"
         u"り",
         u"Ｔ", u"4"},
        {u"手順は　和\r\n　　和は　和（1）＋和（2）\r\n終わり\r\nＴ＝和（3，4）", u"Ｔ", u"7"},
        {u"Ｔ＝０\r\n手順は　和\r\n　　和は　和（1）＊和（2）\r\n終わり\r\nＴ＝和（3，4）", u"Ｔ",
         u"12"},
        {u"Ｌ＝「」\r\nＩに1から3まで繰り返\r\n　　Ｌ（Ｉ）＝Ｉ＊２\r\n繰り返し終わり", u"Ｌ",
         u"2,4,6"},
        {u"Ｌ＝「」\r\nＩに1から3まで繰り返\r\n　　Ｌ（Ｉ）＝Ｉ\r\n繰り返し終わり", u"Ｌ",
         u"1,2,3"},
    };
    Quiet q;
    for (const ProgramCase& c : cases) {
        RunProgram(q.rt, U(c.program), QString(), false);
        EXPECT_EQ(GetVariable(q.rt, U(c.variable)), U(c.expected)) << U(c.program).toStdString();
    }
}

}  // namespace
}  // namespace vorn
