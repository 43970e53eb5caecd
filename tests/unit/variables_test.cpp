// Variables and the array model: look-ups across case and width, element reading and
// writing with their messages, and the array functions.

#include "language/variables.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <functional>
#include <limits>
#include <random>

#include "core/caches.h"
#include "core/runtime.h"
#include "language/sentence.h"
#include "language/values.h"

namespace vorn {
namespace {

QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

std::string S(const QString& text) {
    return text.toStdString();
}

// Line breaks and page separators written as "|" and "~" keep the tables readable.
QString V(const char16_t* text) {
    QString s = U(text);
    s.replace(u'|', QStringLiteral("\r\n"));
    s.replace(u'~', QStringLiteral("\u000B"));
    return s;
}

struct Quiet {
    Quiet() { rt.ErrorMode = ErrorModeValue::Procedure; }
    Runtime rt;
};

TEST(GetVariable, CaseAndWidth) {
    Quiet q;
    Runtime& rt = q.rt;
    SetVariable(rt, U(u"ＡＢＣ"), U(u"1"));
    SetVariable(rt, U(u"xyz"), U(u"2"));
    SetVariable(rt, U(u"ﾃｽﾄ"), U(u"3"));
    EXPECT_EQ(GetVariable(rt, U(u"ＡＢＣ")), U(u"1"));
    EXPECT_EQ(GetVariable(rt, U(u"ａｂｃ")), U(u"1"));
    EXPECT_EQ(GetVariable(rt, U(u"ABC")), U(u"1"));  // its full-width form
    EXPECT_EQ(GetVariable(rt, U(u"abc")), U(u"1"));
    EXPECT_EQ(GetVariable(rt, U(u"xyz")), U(u"2"));
    EXPECT_EQ(GetVariable(rt, U(u"XYZ")), U(u"2"));
    EXPECT_EQ(GetVariable(rt, U(u"ｘｙｚ")), kNotFound);  // no half-width retry
    EXPECT_EQ(GetVariable(rt, U(u"ﾃｽﾄ")), U(u"3"));
    EXPECT_EQ(GetVariable(rt, U(u"")), kNotFound);
    EXPECT_EQ(GetVariable(rt, U(u"なし")), kNotFound);

    SetVariable(rt, U(u"印"), kNotFound);
    EXPECT_EQ(ValueOf(rt, U(u"印")), U(u"印"));  // a value of {no} reads as no variable
}

TEST(SetVariable, KeepsFirstAssignmentOrderAndSpelling) {
    Quiet q;
    Runtime& rt = q.rt;
    SetVariable(rt, U(u"Ｂ"), U(u"1"));
    SetVariable(rt, U(u"Ａ"), U(u"2"));
    SetVariable(rt, U(u"ｂ"), U(u"3"));
    SetVariable(rt, U(u"Ｃ（2）"), U(u"x"));
    EXPECT_EQ(rt.VariableNames.Names(), (QStringList{U(u"Ｂ"), U(u"Ａ"), U(u"Ｃ")}));
    EXPECT_EQ(GetVariable(rt, U(u"Ｂ")), U(u"3"));

    RemoveVariable(rt, U(u"Ａ"));
    EXPECT_EQ(GetVariable(rt, U(u"Ａ")), kNotFound);
    EXPECT_EQ(rt.VariableNames.Names(), (QStringList{U(u"Ｂ"), U(u"Ｃ")}));
    RemoveVariable(rt, U(u"なし"));  // no error
    EXPECT_EQ(rt.LastErrorNumber, 0);
}

TEST(RemoveVariable, RemovesWhatGetVariableReads) {
    Quiet q;
    Runtime& rt = q.rt;
    SetVariable(rt, U(u"ＡＢ"), U(u"wide"));
    RemoveVariable(rt, U(u"AB"));
    EXPECT_EQ(GetVariable(rt, U(u"AB")), kNotFound);
    SetVariable(rt, U(u"cd"), U(u"narrow"));
    RemoveVariable(rt, U(u"cd"));
    EXPECT_EQ(GetVariable(rt, U(u"cd")), kNotFound);
    EXPECT_TRUE(rt.VariableNames.Names().isEmpty());
}

struct ReadCase {
    const char16_t* value;
    const char16_t* indices;
    const char16_t* expected;
};

TEST(ReadElement, SelectsPagesRowsAndElements) {
    Quiet q;
    Runtime& rt = q.rt;
    SetVariable(rt, U(u"Ｉ"), U(u"2"));
    const ReadCase cases[] = {
        {u"a,b,c,d", u"3", u"c"},
        {u"a,b,c,d", u"5", u""},
        {u"a,b,c,d", u"0", u"a,b,c,d"},
        {u"a、b，c", u"2", u"b"},
        {u"a、b，c", u"0", u"a,b,c"},
        {u"a,b,c", u"Ｉ", u"b"},
        {u"a,b,c", u"Ｉ＋1", u"c"},
        {u"a,b,c", u"1.6", u"b"},
        {u"a,b,c", u"2.5", u"b"},
        {u"a,b,c", u"何か", u"a,b,c"},
        {u"1,2|3,4", u"2，1", u"3"},
        {u"1,2|3,4", u"1，3", u""},
        {u"1,2|3,4", u"3，1", u""},
        {u"1,2|3,4", u"0，3", u"4"},
        {u"1,2|3,4", u"2", u"2|3"},
        {u"1,2|3,4", u"2，0", u"3,4"},
        {u"a,x{**}y,c", u"2", u"x,y"},
        {u"a,x{**}y,c", u"0", u"a,x{**}y,c"},
        {u"1,2|3,4~5,6|7,8", u"2，2，1", u"7"},
        {u"1,2|3,4~5,6|7,8", u"2，0，1", u"5"},
        {u"1,2|3,4~5,6|7,8", u"3，1，1", u""},
        {u"1,2|3,4~5,6|7,8", u"0，2，2", u"4~5"},
        {u"1,2|3,4", u"1，2，3，4", u""},
        {u"", u"1", u""},
        {u"", u"0", u""},
        {u"a||b", u"2，1", u""},
        {u"a||b", u"3，1", u"b"},
    };
    for (const ReadCase& c : cases) {
        rt.LastErrorNumber = 0;
        EXPECT_EQ(ReadElement(rt, V(c.value), U(c.indices)), V(c.expected))
            << S(U(c.value)) << " (" << S(U(c.indices)) << ")";
        EXPECT_EQ(rt.LastErrorNumber, 0) << S(U(c.indices));
    }
}

TEST(ReadElement, ThroughValueOf) {
    Quiet q;
    Runtime& rt = q.rt;
    SetVariable(rt, U(u"Ｔ"), V(u"1,2|3,4"));
    EXPECT_EQ(ValueOf(rt, U(u"Ｔ（2，1）")), U(u"3"));
    EXPECT_EQ(ValueOf(rt, U(u"Ｔ(0,3)")), U(u"4"));
    EXPECT_EQ(ValueOf(rt, U(u"ｔ（1，2）")), U(u"2"));
}

struct ErrorCase {
    const char16_t* text;
    int message;
};

TEST(ReadElement, IndexErrors) {
    Quiet q;
    Runtime& rt = q.rt;
    SetVariable(rt, U(u"Ａ"), U(u"a,b"));
    const ErrorCase cases[] = {
        {u"Ａ（-1）", 37},         {u"Ａ（1，-2）", 37}, {u"Ａ（-1，1，1）", 37},
        {u"Ａ（2147483648）", 31}, {u"Ａ（1e400）", 31},
    };
    for (const ErrorCase& c : cases) {
        rt.LastErrorNumber = 0;
        EXPECT_EQ(ValueOf(rt, U(c.text)), QString()) << S(U(c.text));
        EXPECT_EQ(rt.LastErrorNumber, c.message) << S(U(c.text));
    }
    rt.LastErrorNumber = 0;
    EXPECT_EQ(ValueOf(rt, U(u"Ａ（2147483647）")), QString());
    EXPECT_EQ(ValueOf(rt, U(u"Ａ（-0.4）")), U(u"a,b"));
    EXPECT_EQ(rt.LastErrorNumber, 0);
}

struct WriteCase {
    const char16_t* before;  // nullptr: the variable does not exist
    const char16_t* target;
    const char16_t* value;
    const char16_t* after;
};

TEST(SetVariable, WritesElementsRowsAndPages) {
    const WriteCase cases[] = {
        {u"a,b,c", u"Ａ（2）", u"x,y", u"a,x{**}y,c"},
        {u"a,b,c", u"Ａ（2）", u"x、y，z", u"a,x{//}y{*/}z,c"},
        {nullptr, u"Ａ（3）", u"z", u",,z"},
        {nullptr, u"Ａ（2，2）", u"q", u"|,q"},
        {u"a、b", u"Ａ（2，2）", u"q", u"a、b|,q"},
        {u"a、b|c、d", u"Ａ（2，1）", u"q", u"a、b|q,d"},
        {u"a、b|c", u"Ａ（3）", u"q", u"a,b|c,q"},
        {u"1,2|3,4", u"Ａ（2）", u"x", u"1,x,4"},
        {u"1,2|3,4", u"Ａ（3）", u"x", u"1,2|3,x"},
        {u"1,2|3,4", u"Ａ（0，2）", u"x", u"1,x,4"},
        {u"1,2|3,4", u"Ａ（2，0）", u"x,y,z", u"1,2|x,y,z"},
        {u"1,2|3,4", u"Ａ（0）", u"new", u"new"},
        {u"1,2|3,4", u"Ａ（1，5）", u"e", u"1,2,,,e|3,4"},
        {u"1,2|3,4", u"Ａ（4，1）", u"r", u"1,2|3,4||r"},
        {u"1,2|3,4", u"Ａ（1）", u"p|q", u"p|q,2|3,4"},
        {nullptr, u"Ａ（2，1，1）", u"p", u"~p"},
        {u"1|2~3|4", u"Ａ（2，2，2）", u"x", u"1|2~3|4,x"},
        {u"1|2~3|4", u"Ａ（1，0，1）", u"x", u"x~3|4"},
        {u"a,b", u"Ａ（ 2 ）", u"x", u"a,x"},
        {u"a,b", u"Ａ (2)", u"x", u"a,x"},
        {u"a,b", u"Ａ（2.5）", u"x", u"a,x"},
        {u"a,b", u"Ａ（3.5）", u"x", u"a,b,,x"},
        {u"", u"Ａ（1）", u"x", u"x"},
    };
    for (const WriteCase& c : cases) {
        Quiet q;
        if (c.before) SetVariable(q.rt, U(u"Ａ"), V(c.before));
        SetVariable(q.rt, U(c.target), V(c.value));
        EXPECT_EQ(GetVariable(q.rt, U(u"Ａ")), V(c.after))
            << S(U(c.before ? c.before : u"(none)")) << " " << S(U(c.target));
        EXPECT_EQ(q.rt.LastErrorNumber, 0) << S(U(c.target));
    }
}

TEST(SetVariable, ElementWrittenReadsBack) {
    Quiet q;
    Runtime& rt = q.rt;
    SetVariable(rt, U(u"Ａ"), U(u"a,b,c"));
    SetVariable(rt, U(u"Ａ（2）"), U(u"x,y"));
    EXPECT_EQ(ValueOf(rt, U(u"Ａ（2）")), U(u"x,y"));
    EXPECT_EQ(ValueOf(rt, U(u"配列数（Ａ）")), U(u"3"));
}

TEST(SetVariable, IndexErrorsLeaveTheVariable) {
    const ErrorCase cases[] = {
        {u"Ａ（2", 23},
        {u"Ａ（-1）", 37},
        {u"Ａ（1，-1）", 37},
        {u"Ａ（16777217）", 31},
        {u"Ａ（1，2147483648）", 31},
    };
    for (const ErrorCase& c : cases) {
        Quiet q;
        SetVariable(q.rt, U(u"Ａ"), U(u"a,b"));
        SetVariable(q.rt, U(c.text), U(u"x"));
        EXPECT_EQ(q.rt.LastErrorNumber, c.message) << S(U(c.text));
        EXPECT_EQ(GetVariable(q.rt, U(u"Ａ")), U(u"a,b")) << S(U(c.text));
    }
}

TEST(SetVariable, ElementOfFullWidthNamedVariable) {
    Quiet q;
    Runtime& rt = q.rt;
    SetVariable(rt, U(u"ＡＢ"), U(u"1,2"));
    SetVariable(rt, U(u"ＡＢ（2）"), U(u"x"));
    SetVariable(rt, U(u"Ｃ"), U(u"1,2"));
    const QString copy = GetVariable(rt, U(u"Ｃ"));
    SetVariable(rt, U(u"Ｃ（1）"), U(u"y"));
    EXPECT_EQ(GetVariable(rt, U(u"ab")), U(u"1,x"));
    EXPECT_EQ(GetVariable(rt, U(u"Ｃ")), U(u"y,2"));
    EXPECT_EQ(copy, U(u"1,2"));  // a value handed out earlier does not change with it
}

// The array model written the plain way: split, replace one part, join.
QString ReferenceWrite(QString value, const std::vector<int>& indices, const QString& element) {
    const QString seps[3] = {QStringLiteral("\u000B"), QStringLiteral("\r\n"), QStringLiteral(",")};
    const int first = 3 - static_cast<int>(indices.size());
    std::function<QString(QString, int)> write = [&](QString text, int level) -> QString {
        if (level == 3) return element;
        const int index = indices[level - first];
        if (index == 0) return write(text, level + 1);
        if (level == 2) text.replace(u'、', u',').replace(u'，', u',');
        QStringList parts = text.split(seps[level]);
        while (parts.size() < index)
            parts.append(QString());
        parts[index - 1] = write(parts[index - 1], level + 1);
        return parts.join(seps[level]);
    };
    return write(value, first);
}

QString ReferenceRead(QString value, const std::vector<int>& indices) {
    const QString seps[2] = {QStringLiteral("\u000B"), QStringLiteral("\r\n")};
    const int first = 3 - static_cast<int>(indices.size());
    for (int level = first; level < 2; ++level) {
        const int index = indices[level - first];
        if (index == 0) continue;
        const QStringList parts = value.split(seps[level]);
        if (index > parts.size()) return {};
        value = parts[index - 1];
    }
    value.replace(u'、', u',').replace(u'，', u',');
    const int column = indices.back();
    if (column == 0) return value;
    const QStringList parts = value.split(u',');
    return column > parts.size() ? QString() : UnescapeSeparators(parts[column - 1]);
}

// Random writes and reads of elements, each checked against splitting and joining the
// whole value the plain way. With `wholeEachStep` the whole value is read after every
// write and elements are read from it; without, elements are read from the variable and
// the whole value only now and then, so that runs of element accesses meet no whole read.
void CheckRandomAccess(unsigned seed, int rounds, int maxPieces, int maxIndex,
                       bool wholeEachStep = true) {
    std::mt19937 random(seed);
    const QString pieces[] = {QStringLiteral("a"),   QStringLiteral("bc"), QStringLiteral(","),
                              QStringLiteral("、"),  QStringLiteral("，"), QStringLiteral("\r\n"),
                              QStringLiteral("\r"),  QStringLiteral("\n"), QStringLiteral("\u000B"),
                              QStringLiteral("{**}")};
    auto randomText = [&](int most) {
        QString text;
        const int count = std::uniform_int_distribution<int>(0, most)(random);
        for (int i = 0; i < count; ++i)
            text += pieces[std::uniform_int_distribution<int>(0, 9)(random)];
        return text;
    };
    for (int round = 0; round < rounds; ++round) {
        Quiet q;
        Runtime& rt = q.rt;
        QString expected = randomText(maxPieces);
        SetVariable(rt, U(u"Ｖ"), expected);
        for (int step = 0; step < 25; ++step) {
            const int count = std::uniform_int_distribution<int>(1, 3)(random);
            std::vector<int> indices;
            QStringList written;
            for (int i = 0; i < count; ++i) {
                indices.push_back(std::uniform_int_distribution<int>(0, maxIndex)(random));
                written.append(QString::number(indices.back()));
            }
            const QString list = written.join(u',');
            if (random() % 2) {
                const QString element = randomText(3);
                bool all = true;
                for (int index : indices)
                    all = all && index >= 1;
                expected =
                    ReferenceWrite(expected, indices, all ? EscapeSeparators(element) : element);
                SetVariable(rt, QStringLiteral("Ｖ（") + list + u'）', element);
                if (wholeEachStep || random() % 8 == 0) {
                    ASSERT_EQ(GetVariable(rt, U(u"Ｖ")), expected) << "write (" << S(list) << ")";
                }
            } else if (wholeEachStep) {
                ASSERT_EQ(ReadElement(rt, GetVariable(rt, U(u"Ｖ")), list),
                          ReferenceRead(expected, indices))
                    << S(expected) << " read (" << S(list) << ")";
            } else {
                ASSERT_EQ(ValueOf(rt, QStringLiteral("Ｖ（") + list + u'）'),
                          ReferenceRead(expected, indices))
                    << S(expected) << " read (" << S(list) << ")";
            }
        }
        ASSERT_EQ(GetVariable(rt, U(u"Ｖ")), expected);
        ASSERT_EQ(rt.LastErrorNumber, 0);
    }
}

TEST(SetVariable, RandomAccessAgreesWithSplittingAndJoining) {
    CheckRandomAccess(20240601, 300, 12, 4);
}

// Long values keep their separator positions between accesses (short ones are scanned
// each time): the same random accesses on values long enough to be kept.
TEST(SetVariable, RandomAccessToLongValuesAgreesWithSplittingAndJoining) {
    CheckRandomAccess(20240602, 60, 160, 40);
}

// The same without a whole read between the accesses, and with indices mostly in
// range, so that the value stays kept as its elements from one access to the next.
TEST(SetVariable, RandomAccessWithoutWholeReadsAgreesWithSplittingAndJoining) {
    CheckRandomAccess(20240603, 300, 12, 4, false);
    CheckRandomAccess(20240604, 60, 160, 40, false);
}

// (What filling costs is a bench figure: bench/programs/d_array_100k.)
TEST(SetVariable, FillingALargeArray) {
    Runtime rt;
    SetVariable(rt, U(u"Ｉ"), U(u"0"));
    for (int i = 1; i <= 100000; ++i) {
        const QString index = QString::number(i);
        SetVariable(rt, QStringLiteral("Ｌ（") + index + u'）', index);
    }
    QString sum;
    for (int i = 1; i <= 100000; i += 7) {
        SetVariable(rt, U(u"Ｉ"), QString::number(i));
        EXPECT_EQ(ValueOf(rt, U(u"Ｌ（Ｉ）")), QString::number(i));
    }
    EXPECT_EQ(ValueOf(rt, U(u"配列数（Ｌ）")), U(u"100000"));
}

struct FunctionCase {
    const char16_t* expression;
    const char16_t* expected;
};

TEST(ArrayFunctions, CountSearchExtract) {
    Quiet q;
    Runtime& rt = q.rt;
    SetVariable(rt, U(u"Ｌ"), U(u"a,b,c"));
    SetVariable(rt, U(u"Ｔ"), V(u"1,2|3,4"));
    SetVariable(rt, U(u"Ｆ"), V(u"りんご,赤|バナナ,黄|いちご,赤|"));
    const FunctionCase cases[] = {
        {u"配列数（Ｌ，「列」）", u"3"},
        {u"配列数（Ｌ）", u"3"},
        {u"配列数（「a、b，c」）", u"3"},
        {u"配列数（Ｔ，「行」）", u"2"},
        {u"配列数（Ｔ）", u"4"},
        {u"配列数（Ｔ，「列」）", u"3"},
        {u"配列数（「」）", u"0"},
        {u"配列数（改行）", u"0"},
        {u"配列数（Ｆ，「行」）", u"3"},
        {u"配列検索（Ｆ，「赤」，2）", u"1,3"},
        {u"配列検索（Ｆ，「ご」，1）", u"1,3"},
        {u"配列検索（Ｌ，「b」，0）", u"2"},
        {u"配列検索（Ｌ，「z」，0）", u""},
        {u"配列検索（Ｔ，「3」）", u"2"},
        {u"配列取り出し（Ｆ，「赤」，2）", u"赤,赤"},
        {u"配列取り出し（Ｆ，「ご」，1）", u"りんご,いちご"},
        {u"配列取り出し（Ｆ，「ご」，1，「一致しない」）", u"バナナ,"},
        {u"列取り出し（Ｆ，1）", u"りんご,バナナ,いちご,"},
        {u"列取り出し（Ｔ，2）", u"2,4"},
        {u"列取り出し（Ｔ，3）", u","},
        {u"列取り出し（「a、b」，0）", u"a,b"},
    };
    for (const FunctionCase& c : cases) {
        rt.LastErrorNumber = 0;
        EXPECT_EQ(ValueOf(rt, U(c.expression)), V(c.expected)) << S(U(c.expression));
        EXPECT_EQ(rt.LastErrorNumber, 0) << S(U(c.expression));
    }
}

TEST(ArrayFunctions, Delete) {
    Quiet q;
    Runtime& rt = q.rt;
    SetVariable(rt, U(u"Ｌ"), U(u"a,b,c"));
    SetVariable(rt, U(u"Ｒ"), V(u"a|b|c"));
    SetVariable(rt, U(u"Ｔ"), V(u"1,2,3|4,5,6|"));
    SetVariable(rt, U(u"Ｎ"), U(u"2"));
    SetVariable(rt, U(u"Ｐ"), V(u"1,2|3,4"));
    const FunctionCase cases[] = {
        {u"配列削除（Ｌ，2）", u"a,c"},           {u"配列削除（Ｌ，Ｎ）", u"a,c"},
        {u"配列削除（「a、b，c」，3）", u"a,b"},  {u"配列削除（Ｒ，2行目）", u"a|c"},
        {u"配列削除（Ｒ，1行目）", u"b|c"},       {u"配列削除（Ｔ，2列目）", u"1,3|4,6|"},
        {u"配列削除（Ｔ，Ｎ列目）", u"1,3|4,6|"}, {u"配列削除（Ｐ，1列目）", u"2|4|"},
    };
    for (const FunctionCase& c : cases) {
        rt.LastErrorNumber = 0;
        EXPECT_EQ(ValueOf(rt, U(c.expression)), V(c.expected)) << S(U(c.expression));
        EXPECT_EQ(rt.LastErrorNumber, 0) << S(U(c.expression));
    }
}

TEST(ArrayFunctions, DeleteReportsPositionsOutOfRange) {
    Quiet q;
    Runtime& rt = q.rt;
    SetVariable(rt, U(u"Ｌ"), U(u"a,b,c"));
    SetVariable(rt, U(u"Ｔ"), V(u"1,2,3|4"));
    const ErrorCase cases[] = {
        {u"配列削除（Ｌ，0）", 8},     {u"配列削除（Ｌ，4）", 8},     {u"配列削除（Ｌ，4行目）", 8},
        {u"配列削除（Ｌ，0行目）", 8}, {u"配列削除（Ｌ，0列目）", 8},
    };
    for (const ErrorCase& c : cases) {
        rt.LastErrorNumber = 0;
        EXPECT_EQ(ValueOf(rt, U(c.text)), QString()) << S(U(c.text));
        EXPECT_EQ(rt.LastErrorNumber, c.message) << S(U(c.text));
    }
    // A row without the column is kept as it is and reported once.
    EXPECT_EQ(ValueOf(rt, U(u"配列削除（Ｔ，3列目）")), V(u"1,2|4|"));
    EXPECT_EQ(rt.LastErrorMessage, U(u"配列の3列目はありません。"));
}

// A reference kept by a plan answers what a look-up of the name would: the entry while
// the variable exists, nothing once it is removed, the same entry again when the name
// comes back (under any case), and nothing after the table is cleared.
TEST(VariableEntries, RememberedReferencesAnswerLikeALookUp) {
    Quiet q;
    Runtime& rt = q.rt;
    VariableRef ref;
    EXPECT_EQ(DirectVariable(rt, U(u"Ａ"), ref), nullptr);  // missing before it exists

    SetVariable(rt, U(u"Ａ"), U(u"1"));
    VariableEntry* entry = DirectVariable(rt, U(u"Ａ"), ref);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Value(), U(u"1"));

    RemoveVariable(rt, U(u"Ａ"));
    EXPECT_EQ(DirectVariable(rt, U(u"Ａ"), ref), nullptr);
    EXPECT_EQ(GetVariable(rt, U(u"Ａ")), kNotFound);

    SetVariable(rt, U(u"ａ"), U(u"2"));  // the same name in another case
    EXPECT_EQ(DirectVariable(rt, U(u"Ａ"), ref), entry);
    EXPECT_EQ(entry->Value(), U(u"2"));
    EXPECT_EQ(rt.VariableNames.Names(), QStringList{U(u"ａ")});

    // Many names that come and go: the dead entries are dropped at some point, and the
    // reference finds the name again.
    for (int i = 0; i < 200; ++i) {
        const QString name = QStringLiteral("tmp%1").arg(i);
        SetVariable(rt, name, U(u"x"));
        RemoveVariable(rt, name);
    }
    ASSERT_NE(DirectVariable(rt, U(u"Ａ"), ref), nullptr);
    EXPECT_EQ(DirectVariable(rt, U(u"Ａ"), ref)->Value(), U(u"2"));

    rt.Variables.Clear();
    rt.VariableNames.Clear();
    EXPECT_EQ(DirectVariable(rt, U(u"Ａ"), ref), nullptr);
    SetVariable(rt, U(u"Ａ"), U(u"3"));
    ASSERT_NE(DirectVariable(rt, U(u"Ａ"), ref), nullptr);
    EXPECT_EQ(DirectVariable(rt, U(u"Ａ"), ref)->Value(), U(u"3"));
}

// A value written element by element is kept without its text; every reader of the
// whole value still gets the text, and a replaced text does not keep the elements.
TEST(VariableEntries, ValuesKeptAsElementsReadAsTheirText) {
    Quiet q;
    Runtime& rt = q.rt;
    SetVariable(rt, U(u"Ａ"), U(u"5、x"));
    for (int i = 3; i <= 6; ++i)
        SetVariable(rt, QStringLiteral("Ａ（%1）").arg(i), QString::number(i * 10));
    SetVariable(rt, U(u"Ａ（2）"), U(u"y,z"));
    const QString expected = U(u"5,y{**}z,30,40,50,60");
    VariableRef ref;
    VariableEntry* entry = DirectVariable(rt, U(u"Ａ"), ref);
    ASSERT_NE(entry, nullptr);
    EXPECT_FALSE(ReadsAsMissing(*entry));
    EXPECT_EQ(VariableNumber(*entry), 5);

    // A copy of the table holds the text itself.
    const KeyedTable<QString> copy = rt.Variables;
    EXPECT_EQ(copy.Get(U(u"Ａ")), expected);
    QStringList listed;
    rt.Variables.ForEach(
        [&](const QString& name, const QString& value) { listed.append(name + u'=' + value); });
    EXPECT_EQ(listed, QStringList{U(u"Ａ=") + expected});

    // Written once, the text and the elements are both kept: reads and writes go on.
    EXPECT_EQ(GetVariable(rt, U(u"Ａ")), expected);
    EXPECT_EQ(ValueOf(rt, U(u"Ａ（2）")), U(u"y,z"));
    SetVariable(rt, U(u"Ａ（7）"), U(u"70"));
    EXPECT_EQ(GetVariable(rt, U(u"Ａ")), expected + U(u",70"));
    EXPECT_NE(entry->deferred, nullptr);

    // The whole value replaced: the elements go with the old text.
    SetVariable(rt, U(u"Ａ"), U(u"p、q"));
    entry = DirectVariable(rt, U(u"Ａ"), ref);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->deferred, nullptr);
    EXPECT_EQ(ValueOf(rt, U(u"Ａ（2）")), U(u"q"));
    EXPECT_EQ(GetVariable(rt, U(u"Ａ")), U(u"p、q"));
    SetVariable(rt, U(u"Ａ（3）"), U(u"r"));
    AssignTarget target = PlanAssignTarget(rt, U(u"Ａ"));
    AssignNumber(rt, target, 8, QString());
    EXPECT_EQ(entry->deferred, nullptr);
    EXPECT_EQ(GetVariable(rt, U(u"Ａ")), U(u"8"));
    EXPECT_EQ(rt.LastErrorNumber, 0);
}

// A whole number stored without its text reads exactly as the text it would have been
// written as; other numbers are written at once.
TEST(VariableEntries, NumbersStoredWithoutTextReadAsTheirText) {
    struct NumberCase {
        double number;
        const char16_t* text;
    };
    const NumberCase cases[] = {
        {0, u"0"},
        {-0.0, u"0"},
        {7, u"7"},
        {-12, u"-12"},
        {999999999999999, u"999999999999999"},
        {-999999999999999, u"-999999999999999"},
        {1e15, u"1000000000000000"},
        {0.5, u"0.5"},
        {1.0 / 3, u"0.333333333333333"},
        {1e40, u"0"},  // no written form: the fallback text
        {std::numeric_limits<double>::infinity(), u"0"},
    };
    for (const NumberCase& c : cases) {
        Quiet q;
        Runtime& rt = q.rt;
        AssignTarget target = PlanAssignTarget(rt, U(u"Ｎ"));
        AssignNumber(rt, target, c.number, QStringLiteral("0"));
        EXPECT_EQ(GetVariable(rt, U(u"Ｎ")), U(c.text)) << c.number;
        EXPECT_EQ(ValueOf(rt, U(u"Ｎ＆「|」")), U(c.text) + u'|') << c.number;
        EXPECT_EQ(rt.VariableNames.Names(), QStringList{U(u"Ｎ")});
        // The number read back is that of the text.
        VariableRef ref;
        ASSERT_NE(DirectVariable(rt, U(u"Ｎ"), ref), nullptr);
        EXPECT_EQ(VariableNumber(*DirectVariable(rt, U(u"Ｎ"), ref)), ToNumber(U(c.text)))
            << c.number;
    }
}

// VariableNames lists the variables in the order they came into being, a removed and
// added again name at the end.
TEST(SetVariable, NamesOfVariablesAddedAgainComeLast) {
    Quiet q;
    Runtime& rt = q.rt;
    SetVariable(rt, U(u"Ａ"), U(u"1"));
    SetVariable(rt, U(u"Ｂ"), U(u"2"));
    SetVariable(rt, U(u"Ｃ"), U(u"3"));
    RemoveVariable(rt, U(u"Ａ"));
    SetVariable(rt, U(u"ａ"), U(u"4"));
    SetVariable(rt, U(u"Ｂ"), U(u"5"));  // replaced, not added
    EXPECT_EQ(rt.VariableNames.Names(), (QStringList{U(u"Ｂ"), U(u"Ｃ"), U(u"ａ")}));
}

}  // namespace
}  // namespace vorn
