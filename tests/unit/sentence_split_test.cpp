// A line of sentences splits the same way whether it is short or long (long lines take
// a one-pass descent of their own): the last "。" outside the four bracket pairs, heads
// containing なら kept whole, comments and trims as for every statement.

#include <gtest/gtest.h>

#include "run/executor.h"
#include "core/runtime.h"
#include "language/variables.h"

namespace vorn {
namespace {

QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

TEST(SentenceSplit, LongLinesSplitLikeShortOnes) {
    struct Case {
        const char16_t* line;  // {p} stands for a text that makes the line short or long
        const char16_t* log;   // what the sentences appended to Ｌ, with {p} as "p"
    };
    const Case cases[] = {
        {u"Ｌ＝Ｌ＆「{p}」。Ｌ＝Ｌ＆「b」", u"pb"},
        {u"Ｌ＝Ｌ＆「{p}。x」。Ｌ＝Ｌ＆「b」", u"p。xb"},
        {u"Ｌ＝Ｌ＆「{p}」。Ｌ＝Ｌ＆「b」’Ｌ＝Ｌ＆「c」", u"pb"},
        {u"Ｌ＝Ｌ＆「{p}’」。Ｌ＝Ｌ＆「b'」", u"p’b'"},
        {u"Ｌ＝Ｌ＆「{p}」'x。Ｌ＝Ｌ＆「b」", u"p"},
        {u"Ｌ＝Ｌ＆「{p}」。Ｌ＝Ｌ＆（「b」）。Ｌ＝Ｌ＆「c」", u"p「b」c"},
        {u"Ｌ＝Ｌ＆「{p}（」。Ｌ＝Ｌ＆「b」", u"p（b"},
        {u"Ｌ＝Ｌ＆「{p}」。　。　Ｌ＝Ｌ＆「b」　。", u"pb"},
        {u"。Ｌ＝Ｌ＆「{p}」", u"p"},
        {u"もし　Ａ＝１　なら　Ｌ＝Ｌ＆「{p}」。Ｌ＝Ｌ＆「b」", u"pb"},
        {u"もし　Ａ＝２　なら　Ｌ＝Ｌ＆「{p}」。Ｌ＝Ｌ＆「b」", u""},
        {u"Ｌ＝Ｌ＆「{p}」。もし　Ａ＝２　なら　Ｌ＝Ｌ＆「c」。Ｌ＝Ｌ＆「b」",
         u"「p」。もし　Ａ＝２　なら　Ｌ＝Ｌ「c」。Ｌ＝Ｌb"},
        {u"Ｌ＝Ｌ＆「{p}」。Ｌ＝Ｌ＆「な」。Ｌ＝Ｌ＆「ら」", u"pなら"},
        {u"Ｌ＝Ｌ＆「{p}」。Ｌ＝Ｌ＆「（x。）」。Ｌ＝Ｌ＆「b」", u"p（x。）b"},
    };
    const QString longPad(700, u'p');
    for (const Case& c : cases) {
        for (const QString& pad : {QStringLiteral("p"), longPad}) {
            Runtime rt;
            rt.ErrorMode = ErrorModeValue::Procedure;
            SetVariable(rt, U(u"Ａ"), U(u"1"));
            SetVariable(rt, U(u"Ｌ"), QString());
            QString line = U(c.line);
            line.replace(QStringLiteral("{p}"), pad);
            RunComnd(rt, line);
            QString log = GetVariable(rt, U(u"Ｌ"));
            log.replace(pad, QStringLiteral("p"));
            EXPECT_EQ(log, U(c.log)) << U(c.line).toStdString() << " with a pad of " << pad.size();
        }
    }
}

}  // namespace
}  // namespace vorn
