/*
 * Sentences are parsed into the registers of a Runtime, and the tests read those registers back.
 * ParseSentence fills the command word, the arguments and a marked copy of the sentence;
 * ExtractParticleArgs and ExtractParticleList then work on that result to take out further
 * arguments, so they must follow a parse on the same Runtime. The splitting and escaping functions
 * deal with the lists inside one argument. A small object system stands in where the parser asks
 * about properties, and the last test feeds in very long lines.
 */
#include "language/sentence.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <optional>
#include <random>

#include "core/objects.h"
#include "core/runtime.h"
#include "core/text_helpers.h"

namespace vorn {
namespace {

QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Markers written as "|" keep the expected marked sentences readable.
QString Marked(const char16_t* text) {
    // An expected text cannot contain a literal "|", since each one becomes a marker.
    QString s = U(text);
    s.replace(u'|', kParticleMarker);
    return s;
}

// An object system that knows exactly one property.
class OneProperty : public ObjectSystem {
  public:
    explicit OneProperty(QString name) : name_(std::move(name)) {}
    bool IsProperty(Runtime&, const QString& name) override {
        // The question is recorded before it is answered, so a test can also prove that the parser
        // did not ask at all.
        asked.append(name);
        return name == name_;
    }
    void AssignProperty(Runtime&, const QString& name, const QString& valueText) override {
        // The value is stored as it arrives. Quotes that show up in the record therefore mean that
        // the parser passed the text on without evaluating it.
        assigned.append(name + u'=' + valueText);
    }
    QString ReadProperty(Runtime&, const QString&) override { return kNotFound; }
    bool Exists(Runtime&, const QString&) override { return false; }
    std::optional<bool> RunExtensionCommand(Runtime&, const QString&, const QString&,
                                            const QString&) override {
        return std::nullopt;
    }
    bool ApplyBrowserCommand(Runtime&) override { return false; }
    QString ShowWindow(Runtime&, const QString&, bool, bool) override { return QString(); }
    void Reset(Runtime&) override {}
    void EndOfRun(Runtime&) override {}

    QStringList asked;
    QStringList assigned;

  private:
    QString name_;
};


TEST(SentenceTest, ParseSentenceFillsTheRegisters) {
    // A null he marks the rows where ArgHe must keep its earlier value; an empty one means that it
    // must have been cleared.
    struct Case {
        const char16_t* sentence;
        int32_t code;
        const char16_t* command;
        const char16_t* wo;
        const char16_t* he;
    };
    const Case cases[] = {
        {u"「こんにちは」を表示", 0, u"表示", u"「こんにちは」", u""},
        {u"表示　こんにちは", 0, u"表示", u"こんにちは", u""},
        {u"表示 こんにちは", 0, u"表示", u"こんにちは", u""},
        {u"表示　こんにちはを見た", 0, u"表示", u"こんにちはを見た", u""},
        {u"ボタン1　を作れ", 0, u"作れ", u"ボタン1", u""},  // no keyword before the space
        {u"あいさつ　こんにちは", 0, u"ちは", u"", u"あいさつ　こん"},
        {u"表示 「a」　「b」", 0, u"表示 「a」", u"「b」", u""},  // the ideographic space first
        {u"10を Ａに足せ", 0, u"足せ", u"10", u"Ａ"},
        {u"「東京を出る」を表示", 0, u"表示", u"「東京を出る」", u""},
        {u"Ａを（Ｂを）表示", 0, u"（Ｂを）表示", u"Ａ", u""},
        {u"Ａを（Ｂを表示", 0, u"表示", u"Ａを（Ｂ", u""},  // unbalanced: no protection
        {u"右へ　90", 0, u"右へ", u"90", u"右"},
        {u"前へ 10", 0, u"前へ", u"10", u"前"},
        {u"ＡへＢに送る", 0, u"Ｂに送る", u"", u"Ａ"},  // へ wins over に
        {u"画面へ　「x」を表示", 0, u"表示", u"「x」", u"画面"},
        {u"Ａを、Ｂへ、コピー", 0, u"コピー", u"Ａ", u"Ｂ"},
        {u"ＡをＢにかえ", 0, u"かえ", u"Ａ", u"Ｂ"},
        {u"「x」で表示", 0, u"表示", u"", u""},
        {u"でたらめ", 0, u"でたらめ", u"", u""},
        {u"Ａは５", 0, u"Ａは５", u"", u""},
        {u"「aは、b」を表示", 0, u"表示", u"「aは、b」", u""},
        {u"「a＝b」を表示", 0, u"表示", u"「a＝b」", u""},
        {u"Ａ（x＝1）を表示", 0, u"表示", u"Ａ（x＝1）", u""},
        {u"", 0, u"", u"", u""},
        {u"Ａは、５", 1, u"Ａ", u"５", nullptr},
        {u"Ａは　５", 1, u"Ａ", u"５", nullptr},
        {u"Ａは ５", 1, u"Ａ", u"５", nullptr},
        {u"Ａ＝５", 1, u"Ａ", u"５", nullptr},
        {u"Ａ=５", 1, u"Ａ", u"５", nullptr},
        {u"Ａ ＝ ５", 1, u"Ａ", u"５", nullptr},
        {u"色は　赤", 1, u"色", u"赤", nullptr},
        {u"Ａ（2）＝「x＝y」", 1, u"Ａ（2）", u"「x＝y」", nullptr},
        {u"Ａは、Ｂ＝１", 1, u"Ａ", u"Ｂ＝１", nullptr},  // は is looked for first
        {u"Ａはは、Ｂ", 1, u"Ａは", u"Ｂ", nullptr},      // the first は that a separator follows
        {u"は、x", 1, u"", u"x", nullptr},
        {u"ボタン1の名前は　「OK」", 1, u"ボタン1の名前", u"「OK」", nullptr},
    };
    for (const Case& c : cases) {
        Runtime rt;
        // The old content makes the two cases visible: a command has to overwrite it even when it
        // has no へ part, and an assignment has to leave it alone.
        rt.ArgHe = QStringLiteral("before");
        const QString sentence = U(c.sentence);
        EXPECT_EQ(ParseSentence(rt, sentence), c.code) << sentence.toStdString();
        EXPECT_EQ(rt.CommandWord, U(c.command)) << sentence.toStdString();
        EXPECT_EQ(rt.ArgWo, U(c.wo)) << sentence.toStdString();
        // Assignments leave ArgHe as it was.
        EXPECT_EQ(rt.ArgHe, c.he ? U(c.he) : QStringLiteral("before")) << sentence.toStdString();
    }
}

TEST(SentenceTest, MarkedSentenceShowsTheParticles) {
    struct Case {
        const char16_t* sentence;
        const char16_t* marked;
    };
    // A marker goes in after each particle found, a 、 directly behind the particle is dropped, and
    // に is written as へ. The comma in 100、200 stays, because it separates values and does not
    // follow a particle.
    const Case cases[] = {
        {u"ＡをＢにかえ", u"Ａを|Ｂへ|かえ"},
        {u"Ａを、Ｂへ、コピー", u"Ａを|Ｂへ|コピー"},
        {u"「a」を100、200で表示", u"「a」を|100、200で|表示"},
        {u"でたらめ", u"でたらめ"},
        {u"「xをy」を表示", u"「xをy」を|表示"},
    };
    for (const Case& c : cases) {
        Runtime rt;
        ParseSentence(rt, U(c.sentence));
        EXPECT_EQ(rt.MarkedSentence, Marked(c.marked));
    }
}

TEST(SentenceTest, ParseSentenceClearsTheArgumentsOfTheLastSentence) {
    Runtime rt;
    ParseSentence(rt, U(u"ＡをＢへ送る"));
    // The register is filled by hand so that the next parse has something to clear; the sentence
    // before it has no で part.
    rt.ArgDe = QStringLiteral("x");
    ParseSentence(rt, U(u"終わる"));
    EXPECT_EQ(rt.CommandWord, U(u"終わる"));
    EXPECT_TRUE(rt.ArgWo.isEmpty());
    EXPECT_TRUE(rt.ArgHe.isEmpty());
    EXPECT_TRUE(rt.ArgDe.isEmpty());
}

TEST(SentenceTest, IfStatementIsCarriedOutByTheParser) {
    // The three texts differ only in what follows もし: an ideographic space, an ASCII space or 、.
    // Each must be accepted and removed from ArgWo.
    for (const char16_t* text : {u"もし　1＝2なら「x」を表示", u"もし 1＝2なら「x」を表示",
                                 u"もし、1＝2なら「x」を表示"}) {
        Runtime rt;
        // This code tells the caller that nothing is left to run. The condition 1＝2 is false, so
        // the test needs no output to be shown.
        EXPECT_EQ(ParseSentence(rt, U(text)), kSentenceDone);
        EXPECT_EQ(rt.CommandWord, U(u"もし"));
        EXPECT_EQ(rt.ArgWo, U(u"1＝2なら「x」を表示"));
        EXPECT_EQ(rt.MarkedSentence, U(text));
    }
    Runtime rt;
    // Without a separator after it, もし is just the beginning of another word.
    EXPECT_EQ(ParseSentence(rt, U(u"もしもし")), kSentenceCommand);
    EXPECT_EQ(rt.CommandWord, U(u"もしもし"));
}

TEST(SentenceTest, PropertyAssignmentGoesToTheObjectSystem) {
    Runtime rt;
    rt.ObjectModel = std::make_unique<OneProperty>(U(u"ボタン1の名前"));
    // The Runtime owns the object, so this reference is good for as long as ObjectModel is not
    // replaced.
    auto& objects = static_cast<OneProperty&>(*rt.ObjectModel);

    // An accepted property is assigned during the parse itself, hence "done" and not "assignment",
    // and the caller must not store it again as a variable.
    EXPECT_EQ(ParseSentence(rt, U(u"ボタン1の名前は　「OK」")), kSentenceDone);
    EXPECT_EQ(objects.assigned, QStringList{U(u"ボタン1の名前=「OK」")});

    // The name has the form of a property, but the object system does not know it, so it falls
    // back to an ordinary assignment left to the caller.
    EXPECT_EQ(ParseSentence(rt, U(u"ボタン2の名前＝「OK」")), kSentenceAssignment);
    EXPECT_EQ(rt.CommandWord, U(u"ボタン2の名前"));

    // A name without の is never a property.
    objects.asked.clear();
    EXPECT_EQ(ParseSentence(rt, U(u"数は　5")), kSentenceAssignment);
    EXPECT_TRUE(objects.asked.isEmpty());
    // The single entry is the one from ボタン1; neither of the later sentences may add another.
    EXPECT_EQ(objects.assigned.size(), 1);
}

TEST(SentenceTest, WithoutAnObjectSystemThereAreNoProperties) {
    Runtime rt;
    // A new Runtime has no object system, so the parser must cope with a null pointer before it
    // asks about a name.
    ASSERT_EQ(Objects(rt), nullptr);
    EXPECT_EQ(ParseSentence(rt, U(u"ボタン1の名前は　「OK」")), kSentenceAssignment);
}

TEST(SentenceTest, ExtractParticleArgsNarrowsTheArguments) {
    // The particles go in and the arguments come out through the same list, place by place.
    struct Case {
        const char16_t* sentence;
        QStringList particles;
        QStringList expected;
        const char16_t* wo;
        const char16_t* he;
    };
    // Parsing ＡとＢを交換 first puts ＡとＢ into ArgWo; taking out と then yields Ａ and narrows ArgWo to Ｂ.
    // A particle that is not found, stands inside quotes or is empty gives an empty slot and
    // leaves the arguments as they were.
    const Case cases[] = {
        {u"ＡとＢを交換", {U(u"と")}, {U(u"Ａ")}, u"Ｂ", u""},
        {u"Ａと、Ｂを交換", {U(u"と")}, {U(u"Ａ")}, u"Ｂ", u""},
        {u"ＡとＢへ送る", {U(u"と")}, {U(u"Ａ")}, u"", u"Ｂ"},
        {u"「a」を100、200で表示", {U(u"で")}, {U(u"100、200")}, u"「a」", u""},
        {u"1から3まで繰り返す", {U(u"から"), U(u"まで")}, {U(u"1"), U(u"3")}, u"", u""},
        {u"「AとB」を表示", {U(u"と")}, {U(u"")}, u"「AとB」", u""},
        {u"「a」を表示", {U(u"で"), QString()}, {U(u""), U(u"")}, u"「a」", u""},
        {u"「x」をＹとして登録", {U(u"として")}, {U(u"Ｙ")}, u"「x」", u""},
    };
    for (const Case& c : cases) {
        Runtime rt;
        ParseSentence(rt, U(c.sentence));
        // The call overwrites its list, and the table is const, so each row works on a copy.
        QStringList slots = c.particles;
        ExtractParticleArgs(rt, slots);
        EXPECT_EQ(slots, c.expected) << U(c.sentence).toStdString();
        EXPECT_EQ(rt.ArgWo, U(c.wo)) << U(c.sentence).toStdString();
        EXPECT_EQ(rt.ArgHe, U(c.he)) << U(c.sentence).toStdString();
    }
}

TEST(SentenceTest, MarkersAccumulateOverExtractions) {
    Runtime rt;
    ParseSentence(rt, U(u"ＡとＢを交換"));
    QStringList first{U(u"と")};
    ExtractParticleArgs(rt, first);
    // The と found by the extraction gets a marker of its own next to the one that the parse set
    // behind を.
    EXPECT_EQ(rt.MarkedSentence, Marked(u"Ａと|Ｂを|交換"));
    // Asked again, the particle only adds an empty piece and is found as before.
    QStringList second{U(u"と")};
    ExtractParticleArgs(rt, second);
    EXPECT_EQ(rt.MarkedSentence, Marked(u"Ａと||Ｂを|交換"));
    EXPECT_EQ(second, QStringList{U(u"Ａ")});
}

TEST(SentenceTest, ExtractParticleListReturnsTabSeparatedArguments) {
    Runtime rt;
    ParseSentence(rt, U(u"ＡとＢで交換"));
    // Every particle asked for keeps its place in the result. から does not occur, so the text ends
    // in a tab followed by an empty third argument.
    EXPECT_EQ(ExtractParticleList(rt, U(u"と\tで\tから")), U(u"Ａ\tＢ\t"));
    EXPECT_EQ(rt.CommandWord, U(u"交換"));
}

TEST(SentenceTest, SplitArgumentPiecesHonoursQuotesAndParentheses) {
    struct Case {
        const char16_t* text;
        QStringList pieces;
    };
    // The number of pieces is one more than the number of unprotected separators, so an empty text
    // gives one empty piece and a separator at either end gives an empty piece there.
    const Case cases[] = {
        {u"「a，b」，（1、2），3", {U(u"「a，b」"), U(u"（1、2）"), U(u"3")}},
        {u"1，，3", {U(u"1"), U(u""), U(u"3")}},
        {u"，1", {U(u""), U(u"1")}},
        {u"1，", {U(u"1"), U(u"")}},
        {u"", {U(u"")}},
        {u"a、b,c", {U(u"a"), U(u"b"), U(u"c")}},
        {u"(1,2)", {U(u"(1"), U(u"2)")}},   // ASCII parentheses do not protect
        {u"「a，b", {U(u"「a"), U(u"b")}},  // unbalanced
        {u"Ａ（1，2），「」", {U(u"Ａ（1，2）"), U(u"「」")}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SplitArgumentPieces(U(c.text)), c.pieces) << U(c.text).toStdString();
    }
}

// Every separator that the bracket test leaves outside ends a piece, and no other does.
TEST(SentenceTest, SplitAgreesWithTheBracketTestOnRandomTexts) {
    // The letters mix brackets that protect, ASCII ones that do not, and all three separators, so
    // short random texts often come out unbalanced or nested.
    const QString alphabet = QStringLiteral("（）()「」、，,a");
    // The fixed seed produces the same texts on every run, so a failure can be repeated.
    std::mt19937 random(271828);
    for (int round = 0; round < 3000; ++round) {
        QString text;
        const int length = int(random() % 20);
        for (int i = 0; i < length; ++i)
            text += alphabet[qsizetype(random() % alphabet.size())];
        // The expected pieces come from a plain but slow method that asks InBrackets about each
        // separator separately. It shares no scan with the function under test.
        QStringList expected;
        qsizetype start = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if ((c == u'、' || c == u'，' || c == u',') &&
                !InBrackets(text, i, kQuoteOpeners, kQuoteClosers)) {
                expected.append(text.mid(start, i - start));
                start = i + 1;
            }
        }
        // What follows the last separator is a piece even when it is empty, which also covers the
        // empty text.
        expected.append(text.mid(start));
        EXPECT_EQ(SplitArgumentPieces(text), expected) << text.toStdString();
    }
}

TEST(SentenceTest, SplitArgumentsFillsSlotsAndKeepsDefaults) {
    Runtime rt;
    QStringList slots{QStringLiteral("-1"), QStringLiteral("-1"), QStringLiteral("-1")};
    // Slots beyond the last piece keep what the caller put there, so defaults can be set before
    // the call.
    SplitArguments(rt, QStringLiteral("5"), false, slots);
    EXPECT_EQ(slots,
              (QStringList{QStringLiteral("5"), QStringLiteral("-1"), QStringLiteral("-1")}));

    QStringList two{QString(), QString()};
    // The list does not grow: the third piece is dropped because there are two slots.
    SplitArguments(rt, QStringLiteral("1,2,3"), false, two);
    EXPECT_EQ(two, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));

    QStringList raw{QString(), QString()};
    SplitArguments(rt, U(u"「a」，「b，c」"), false, raw);
    EXPECT_EQ(raw, (QStringList{U(u"「a」"), U(u"「b，c」")}));

    QStringList evaluated{QString(), QString()};
    // Splitting comes before evaluation. In the other order the comma inside b，c would have lost
    // its quotes and cut the value in two.
    SplitArguments(rt, U(u"「a」，「b，c」"), true, evaluated);
    EXPECT_EQ(evaluated, (QStringList{U(u"a"), U(u"b，c")}));
}

TEST(SentenceTest, SplitArgumentsSurvivesAnEvaluationThatChangesItsSource) {
    Runtime rt;
    rt.FunctionArg = U(u"「a」，「b」");
    QStringList slots{QString(), QString()};
    // The text is the register itself; evaluating the pieces must not disturb the split.
    SplitArguments(rt, rt.FunctionArg, true, slots);
    EXPECT_EQ(slots, (QStringList{U(u"a"), U(u"b")}));
}

TEST(SentenceTest, EvaluateListEscapesItems) {
    Runtime rt;
    EXPECT_EQ(EvaluateList(rt, U(u"「a」")), U(u"a"));
    EXPECT_EQ(EvaluateList(rt, U(u"「a、b」")), U(u"a、b"));  // one piece: unescaped
    // The items are joined with an ASCII comma, so a comma inside an item must be escaped or the
    // list would read back as three items. The x,y here becomes x{**}y.
    EXPECT_EQ(EvaluateList(rt, U(u"「x,y」，「z」")), U(u"x{**}y,z"));
    EXPECT_EQ(EvaluateList(rt, U(u"「a、b」、「c，d」")), U(u"a{//}b,c{*/}d"));
    // A lone separator stands between two empty pieces, and joining those leaves just the comma.
    EXPECT_EQ(EvaluateList(rt, U(u"，")), U(u","));
}

TEST(SentenceTest, SeparatorEscapes) {
    const QString value = U(u"a,b，c、d");
    // Each of the three separators has an escape of its own, so unescaping restores the very
    // character and not merely some comma.
    EXPECT_EQ(EscapeSeparators(value), U(u"a{**}b{*/}c{//}d"));
    EXPECT_EQ(UnescapeSeparators(EscapeSeparators(value)), value);
    // The escapes themselves are not escaped: they read back as separators.
    EXPECT_EQ(UnescapeSeparators(EscapeSeparators(U(u"x{**}y"))), U(u"x,y"));
    EXPECT_EQ(UnescapeSeparators(U(u"{*/}{//}")), U(u"，、"));
}

// Lines of every worst shape parse to the right registers. (How long they take is a
// bench figure: bench/generate/j_long_line_20mb.py.)
TEST(SentenceTest, HugeLinesParse) {
    const qsizetype n = 100000;
    // Unbalanced brackets protect nothing, so every particle and separator is a hit.
    const QString unbalanced = QStringLiteral("「") + QString(n, u'を') + QStringLiteral("表示");
    // Balanced brackets around everything: every occurrence is inside.
    QString inside = QStringLiteral("（");
    // The appended text has eight characters, so n / 8 rounds give 100000 characters between the
    // brackets.
    for (qsizetype i = 0; i < n / 8; ++i)
        inside += U(u"をへには、で＝,");
    inside += QStringLiteral("）表示");
    const QString commas = QStringLiteral("「") + QString(n, u'，');

    Runtime rt;
    EXPECT_EQ(ParseSentence(rt, unbalanced), kSentenceCommand);
    EXPECT_EQ(rt.CommandWord, QStringLiteral("表示"));
    EXPECT_EQ(ParseSentence(rt, inside), kSentenceCommand);
    // No particle or separator lies outside the brackets, so the whole line, brackets included, is
    // the command word.
    EXPECT_EQ(rt.CommandWord, inside);
    QStringList slots{QStringLiteral("と"), QStringLiteral("から"), QStringLiteral("で")};
    // There is no expected value for these slots; the call has to come back from a line in which
    // every で it meets is protected.
    ExtractParticleArgs(rt, slots);
    // The opening quote is never closed and so protects nothing: all n commas split, which gives n
    // + 1 pieces, the first being the quote itself.
    EXPECT_EQ(SplitArgumentPieces(commas).size(), n + 1);
    EXPECT_EQ(SplitArgumentPieces(inside).size(), 1);
    QStringList pieces(3);
    // Just three of the 100001 pieces have a slot, and the rest are dropped.
    SplitArguments(rt, commas, false, pieces);
    EXPECT_EQ(pieces[0], QStringLiteral("「"));
}

}  // namespace
}  // namespace vorn
