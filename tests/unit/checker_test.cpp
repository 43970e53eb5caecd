/*
 * Runs small Vorn programs through CheckProgram and DefinitionsOf and compares what comes back,
 * without executing any of the programs. A table pairs each program with the warnings it must get,
 * and one loop walks the table, turning each reported warning into "LINE:" plus its message and
 * matching it by its beginning. The checker counts lines from 0 while the table counts from 1, so
 * the texts are built with one added. A second test reads the definitions found in a program and
 * compares their lines as they come, counted from 0.
 */
#include "tools/checker.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

namespace vorn {
namespace {

// A program and the warnings it must get, each as "LINE:" and the beginning of its
// text (lines counted from 1). Every other warning is a failure, so a case without
// expectations is a program that must get none.
struct CheckCase {
    // Shown through SCOPED_TRACE when a check fails, since all programs share one test and the
    // test name can't tell them apart.
    const char* name;
    // UTF-16 text that must end in a zero, because it is converted without a length.
    const char16_t* program;  // lines separated by "\n"
    // The order matters: entry i is compared with warning i, so the texts must stand in the order
    // in which the checker reports them.
    std::vector<const char16_t*> expected;
};

const CheckCase kCases[] = {
    // ---- What must be found ----
    {"if block without its end",
     u"Ａ＝１\nもし　Ａ＝１　なら\n　　「x」を表示\n「y」を表示",
     {u"2:「もし終わり」がありません"}},
    {"loop block without its end",
     u"3回繰り返\n　　「x」を表示",
     {u"1:「繰り返し終わり」がありません"}},
    {"loop without its end closed by the procedure's end",
     u"手順は　回る\n　　Ｉに1から3まで繰り返\n　　　　「x」を表示\n終わり\n回る",
     {u"2:「繰り返し終わり」がありません"}},
    {"if block without its end inside a procedure",
     u"手順は　見る\n　　もし　1＝1　なら\n　　　　「x」を表示\n終わり\n見る",
     {u"2:「もし終わり」がありません"}},
    {"procedure without its end",
     u"手順は　開く\n　　「x」を表示",
     {u"1:手順「開く」の「終わり」がありません"}},
    {"procedure running into the next head",
     u"手順は　一\n　　「1」を表示\n手順は　二\n　　「2」を表示\n終わり\n一\n二",
     {u"1:手順「一」の「終わり」がありません"}},
    {"jump to a label that does not exist",
     u"始め：\n終点へ飛べ\n始めへ飛べ",
     {u"2:終点：というラベルが見つかりません"}},
    {"quote left open on its line",
     u"「こんにちはを表示\n「x」を表示",
     {u"1:「 がこの行で閉じていません"}},
    {"parenthesis left open on its line",
     u"Ａ＝左（「abc」，2\n「［Ａ］」を表示",
     {u"1:（ がこの行で閉じていません"}},
    {"procedure called that does not exist",
     u"手順は　挨拶\n　　「やあ」を表示\n終わり\n挨拶する",
     {u"4:「挨拶する」という命令または手順は、見つかりません"}},
    {"procedure head without its ideographic space",
     u"手順は 挨拶\n　　「やあ」を表示\n終わり\n挨拶",
     {u"1:「手順は」の後が全角スペースではない",
      u"4:「挨拶」という命令または手順は、見つかりません"}},
    {"procedure called with arguments that does not exist",
     u"「［二倍（3）］」を表示",
     {u"1:「二倍」という関数または配列は、見つかりません"}},
    {"setting word assigned and read back",
     u"位置＝「東京」\n「［位置］」を表示",
     {u"1:「位置」は設定の言葉です"}},
    {"misspelt name in arithmetic",
     u"個数は、3\n固数＋1を表示",
     {u"2:「固数」はどこでも値を与えられていません"}},
    {"misspelt name in an interpolation",
     u"名前は、「太郎」\n「こんにちは［名まえ］さん」を表示",
     {u"2:「名まえ」はどこでも値を与えられていません"}},
    {"misspelt name in a comparison of sizes",
     u"個数は、3\nもし　固数＞1　なら　「多い」を表示",
     {u"2:「固数」はどこでも値を与えられていません"}},
    {"misspelt name inside a one-line branch",
     u"Ａ＝１\nもし　Ａ＝１　なら　Ｂ＝Ｃ＋１",
     {u"2:「Ｃ」はどこでも値を与えられていません"}},
    {"misspelt name in the else branch",
     u"Ａ＝１\nもし　Ａ＝１　なら　「a」を表示　でないなら　Ｂ＝Ｃ＋1",
     {u"2:「Ｃ」はどこでも"}},
    {"misspelt name in the then branch before the else branch",
     u"Ａ＝１\nもし　Ａ＝１　なら　Ｂ＝Ｃ＋1　でないなら　「b」を表示",
     {u"2:「Ｃ」はどこでも"}},
    {"misspelt name after でないなら alone",
     u"Ａ＝１\nもし　Ａ＝１　でないなら　Ｂ＝Ｃ＋1",
     {u"2:「Ｃ」はどこでも"}},
    {"misspelt name in a 他でもし condition",
     u"Ａ＝１\nもし　Ａ＝２　なら\n　　「2」を表示\n他でもし　Ｚ＞１　なら\n　　「z」を表示\nもし終"
     u"わり",
     {u"4:「Ｚ」はどこでも"}},
    {"misspelt name in a condition group",
     u"Ａ＝１\nもし　［Ａ＝１］［Ｑ＜２］　のどれかなら　「x」を表示",
     {u"2:「Ｑ」はどこでも"}},
    {"misspelt name in an index",
     u"Ｌ＝「a,b」\n「［Ｌ（Ｊ＋1）］」を表示",
     {u"2:「Ｊ」はどこでも"}},
    {"misspelt name in a sentence after 。", u"Ａ＝1。Ｂ＝Ｃ＊2", {u"1:「Ｃ」はどこでも"}},
    {"misspelt name inside a one-line loop body",
     u"「「［Ｘ］」を表示」を2回繰り返",
     {u"1:「Ｘ」はどこでも値を与えられていません"}},
    {"comparison word outside もし",
     u"Ａ＝５\nＡが　３以上なら　「x」を表示",
     {u"2:比べる言葉「以上」"}},
    {"もし without its space", u"Ａ＝５\nもしＡ＝５　なら　「x」を表示", {u"2:比べる言葉「なら」"}},
    {"もし whose word before なら compares nothing",
     u"Ａ＝５\nもし　Ａが　３以上なら　「x」を表示\nもし　Ａが　1から9なら　「y」を表示",
     {u"2:もし命令の文法が間違っています", u"3:もし命令の文法が間違っています"}},
    {"もし without a space in front of なら",
     u"Ａ＝1\nもし　Ａ＝1なら　「x」を表示",
     {u"2:文法が正しくありません。スペースがありません"}},
    {"もし without なら",
     u"Ａ＝1\nもし　Ａ＝1　「x」を表示",
     {u"2:もし命令の文法が間違っています"}},
    {"misspelt loop bounds",
     u"Ｎ＝3\nＩに1からＭまで繰り返\n繰り返し終わり\nＮＮ回繰り返\n繰り返し終わり",
     {u"2:「Ｍ」はどこでも", u"4:「ＮＮ」はどこでも"}},
    {"misspelt parameter in a procedure body",
     u"手順は　二倍（［数］を）\n　　二倍は　かず＊2\n終わり\n5を二倍",
     {u"2:「かず」はどこでも"}},
    {"misspelt name in a statement given to the interpreter",
     u"「Ｘ＝Ｙ＋1」をVornに命令",
     {u"1:「Ｙ」はどこでも"}},
    {"setting word that is no function assigned and read back",
     u"エラーは　続ける\n「［エラー］」を表示",
     {u"1:「エラー」は設定の言葉です"}},
    {"block ends without their beginning",
     u"「x」を表示\nもし終わり\n繰り返し終わり\n手順は　一\n　　繰り返しの終わり\n終わり\n一",
     {u"2:「もし終わり」の前に", u"3:「繰り返し終わり」の前に", u"5:「繰り返しの終わり」の前に"}},
    {"a loop left open inside a もし block takes its もし終わり",
     u"Ａ＝1\nもし　Ａ＝1　なら\n　　3回繰り返\n　　　　「x」を表示\nもし終わり",
     {u"3:「繰り返し終わり」がありません"}},
    {"several faults, in line order",
     u"Ｙ＝Ｘ＊２\n無いへ飛べ\n3回繰り返",
     {u"1:「Ｘ」はどこでも", u"2:無い：というラベル", u"3:「繰り返し終わり」"}},

    // ---- Every way a name gets a value ----
    {"assignments by は and ＝",
     u"Ａは、1\nＢは　2\nＣ＝3\nＤ = 4\n「［Ａ＋Ｂ＋Ｃ＋Ｄ］」を表示",
     {}},
    {"loop counter", u"Ｉに1から3まで繰り返\n　　「［Ｉ＊２］」を表示\n繰り返し終わり", {}},
    {"parameters and the procedure's own name",
     u"手順は　二倍（［数］を，［先］へ）\n　　二倍は　数＊2＋先\n終わり\n「［二倍（4）］」を表示\n"
     u"5を3へ二倍",
     {}},
    {"足せ, 引け and 交換 targets",
     u"Ａに足せ\nＢに３を引け\nＣとＤを交換\n「［Ａ＋Ｂ＋Ｃ＋Ｄ］」を表示",
     {}},
    {"functions and constants", u"Ｓ＝「abc」\n「［文字数（Ｓ）＋はい］［今］」を表示", {}},
    {"words of the tables some arguments are read against",
     u"「［質問（「続けますか」，情報＋ＯＫとキャンセル）］」を表示",
     {}},
    {"functions in any width and case", u"「［rgb（1，2，3）＋ＲＧＢ（1，2，3）］」を表示", {}},
    {"objects", u"ボタン1を作れ\n「［ボタン1の名前］」を表示", {}},
    {"setting words read", u"「［エラー］［位置］」を表示\nＡ＝向き＋1", {}},
    {"native call write-back",
     u"Ｂ＝「    」\nＮ，Ｂを「libc.so.6」の「strcpy」で呼び出せ\n「［Ｎ＋１］」を表示",
     {}},
    {"element assignments", u"Ｌ（1）＝5\nＬ（2）＝Ｌ（1）＋1\n「［Ｌ（2）］」を表示", {}},
    {"names in any width and letter case", u"ｘ＝1\n「［Ｘ＋１］」を表示", {}},
    {"half-width names in any case",
     u"count = 3\ntotal = count * 2\n「［total］」を表示\nＣＯＵＮＴ＋1を表示",
     {}},
    {"loop counters by に and へ, read after the loop",
     u"Ｎ＝3\nＩに1からＮまで繰り返\n　　「［Ｉ］」を表示\n繰り返し終わり\nＫへ1から2まで繰り返\n"
     u"　　Ｓ＝Ｋ＋Ｉ\n繰り返しの終わり\n「［Ｓ＋Ｊ＋Ｉ］」を表示\nＪに2回繰り返\n繰り返し終わり",
     {}},
    {"one-line loops with a counter and a body that counts",
     u"「「［Ｉ］」を表示」をＩに1から3まで繰り返\nＴ＝0\n「Ｔに足せ」を3回繰り返\n「［Ｔ］」を表"
     u"示",
     {}},
    {"a loop for ever left from a one-line もし",
     u"Ｎ＝0\n永遠に繰り返\n　　Ｎに足せ\n　　もし　Ｎ＞＝3　なら　繰り返しからぬける\n繰り返し終わ"
     u"り\n"
     u"「［Ｎ］」を表示",
     {}},
    {"parameters of every particle",
     u"手順は　旅（［人］が，［出発］から，［到着］まで，［乗り物］で，［友］と，［荷物］を，［宛先"
     u"］へ）\n"
     u"　　「［人］［出発］［到着］［乗り物］［友］［荷物］［宛先］」を表示\n"
     u"　　Ｘ＝人＆出発＆到着＆乗り物＆友＆荷物＆宛先\n終わり\n"
     u"私が東京から大阪まで電車で彼と鞄を家へ旅\n手順は　置く（［物］を，［場所］に）\n"
     u"　　「［物］→［場所］」を表示\n終わり\n本を机に置く",
     {}},
    {"the procedure's own name holds its argument and its result",
     u"手順は　挨拶\n　　「こんにちは［挨拶］さん」を表示\n終わり\n「太郎」を挨拶\n手順は　三倍\n"
     u"　　三倍は　三倍＊3\n終わり\nＸ＝三倍（4）＋1\n「［Ｘ］」を表示",
     {}},
    {"a name given its value inside a procedure, a recursion",
     u"手順は　準備\n　　合計は　0\n終わり\n準備\n合計に足せ\n「［合計］」を表示\n"
     u"手順は　数える（［ｎ］を）\n　　もし　ｎ＞0　なら　ｎ－1を数える\n終わり\n3を数える",
     {}},
    {"足せ and 交換 give a value to a name that had none",
     u"Ｚに足せ\n「［Ｚ＊2］」を表示\nＰ＝1\nＰとＱを交換\n「［Ｑ＋1］」を表示",
     {}},
    {"それ after 計算", u"1＋2を計算\nＲ＝それ＋1\n「［Ｒ］［応答］」を表示", {}},
    {"setting words that are functions read back",
     u"作業フォルダは　「/"
     u"tmp」\n「［作業フォルダ］」を表示\nタイトルは　「題」\nＡ＝タイトル＆「!」\n"
     u"「［タイトル］」を表示",
     {}},
    {"statements given to the interpreter",
     u"「Ｘ＝5」をVornに命令\n「［Ｘ＋1］」を表示\nＳ＝「Ｙ＝1」\nＳをＶｏｒｎに命令\n「［Ｙ＋1］」"
     u"を表示",
     {}},
    {"indices, interpolated arithmetic and nested calls",
     u"Ａ＝「a,b,"
     u"c」\nＩ＝2\n「［Ａ（Ｉ）］［Ａ（Ｉ＋1）］［Ｉ＊3］」を表示\nＴ＝左（右（Ａ，4），2）＆「!"
     u"」\n"
     u"「［Ｔ］」を表示",
     {}},
    {"もし forms: 他でもし, でないなら, words with their space, ranges",
     u"Ａ＝5\nもし　Ａ＞3　なら\n　　Ｂ＝1\n他でもし　Ａ＝3　なら\n　　Ｂ＝2\n他なら\n　　Ｂ＝3\nも"
     u"し終わり\n"
     u"もし　Ａ＝5　なら　Ｃ＝1　でないなら　Ｃ＝2\nもし　Ａが　10　より下なら　「小」を表示\n"
     u"もし　Ａが　1　から　9　なら　「中」を表示\n「［Ｂ＋Ｃ］」を表示",
     {}},
    {"a procedure called before its head", u"挨拶\n手順は　挨拶\n　　「やあ」を表示\n終わり", {}},
    {"a procedure named by the whole statement",
     u"手順は　ボタン1をクリック\n　　「押した」を表示\n終わり\nボタン1をクリック",
     {}},

    // ---- What must not be taken for a fault ----
    {"a word that names nothing is its own value", u"こんにちはを表示\n表示　こんばんは", {}},
    {"texts with signs in them", u"Ｆ＝data-1.txt\nＤ＝2026/12/20\n「［Ｆ］［Ｄ］」を表示", {}},
    {"equality with a word",
     u"Ａ＝はい\nもし　Ａ＝はい　なら　「yes」を表示\nもし　Ｂ＝いいえ　なら　「no」を表示",
     {}},
    {"setting words given values", u"エラーは　続ける\n色＝「赤」\nタイトル＝「私の」", {}},
    {"blocks closed, nested and with branches",
     u"Ａ＝１\nもし　Ａ＝１　なら\n　　2回繰り返\n　　　　もし　Ａ＝２　なら\n　　　　　　「x」を表"
     u"示\n　　　　他でもし　Ａ＝１　なら\n"
     u"　　　　　　「y」を表示\n　　　　他なら\n　　　　　　「z」を表示\n　　　　もし終わり\n　　繰"
     u"り返し終わり\nもし終わり",
     {}},
    {"おわり closes a procedure", u"手順は　一\n　　「1」を表示\nおわり\n一", {}},
    {"labels found, jumps forward and back",
     u"Ｎ＝0\n上：\nＮに足せ\nもし　Ｎ＜3　なら　上へ飛べ\n下へ飛べ\n下：",
     {}},
    {"brackets inside quotes and comments",
     u"「（」を表示\n「x」を表示 ' 「note\n’ 「（ a comment",
     {}},
    {"sentences split at 。", u"Ａ＝1。Ｂ＝Ａ＋1。「［Ｂ］」を表示", {}},
    {"comparison words inside もし and 判別",
     u"Ａ＝５\nもし　Ａが　３　以上なら　「x」を表示\n「［判別（Ａ＞３，「a」，「b」）］」を表示",
     {}},
    {"a word holding なら", u"さようならを表示\n「なら」を表示", {}},
    {"empty program", u"", {}},
};

// Gives the complete list of warnings for a failure message, so that a wrong count also shows
// which warnings were there.
QString Describe(const std::vector<CheckWarning>& warnings) {
    QStringList lines;
    for (const CheckWarning& warning : warnings)
        lines.append(QString::number(warning.line + 1) + u':' + warning.message);
    // No warnings give an empty string, so a program that should have been warned about but was
    // not fails with no text after the sizes.
    return lines.join(u'\n');
}

// The count is compared first and the texts afterwards. Together they make a surplus warning fail
// as surely as a lacking one, which is what gives the programs with an empty list their worth.
TEST(Checker, FindsWhatEachProgramMustGetAndNothingElse) {
    // All programs run inside one test, so a wrong count in one of them ends the test and the
    // programs after it are not tried until that one is mended.
    for (const CheckCase& c : kCases) {
        // Lasts until the end of this turn of the loop, so a failure carries the name of its own
        // program only.
        SCOPED_TRACE(c.name);
        // The length is not passed, so fromUtf16 reads up to the terminating zero. The empty
        // program is just that zero and becomes an empty string.
        const std::vector<CheckWarning> warnings = CheckProgram(QString::fromUtf16(c.program));
        const QString got = Describe(warnings);
        // Has to be an ASSERT: the loop below uses the index of a warning for the expected texts
        // too, and with more warnings than expectations it would read past the end of that list.
        ASSERT_EQ(warnings.size(), c.expected.size()) << got.toStdString();
        for (size_t i = 0; i < warnings.size(); ++i) {
            // Built the same way as a line of Describe. If one of the two changes, the other must
            // follow, or the printed list no longer shows what was compared.
            const QString line = QString::number(warnings[i].line + 1) + u':' + warnings[i].message;
            // Only the beginning is compared, so the rest of a message can be reworded without
            // touching the table. The colon keeps the line number exact: "2:" is not the beginning
            // of "22:".
            EXPECT_TRUE(line.startsWith(QString::fromUtf16(c.expected[i])))
                << "expected " << QString::fromUtf16(c.expected[i]).toStdString() << "\ngot\n"
                << got.toStdString();
        }
    }
}

TEST(Checker, DefinitionsGiveTheLinesOfProceduresLabelsAndVariables) {
    // The literal is split in the middle of 終わり. The compiler joins the two pieces, so the program
    // still has seven lines.
    const ProgramDefinitions found =
        DefinitionsOf(QString::fromUtf16(u"Ａ＝1\n手順は　二倍（［数］を）\n　　二倍は　数＊2\n終わ"
                                         u"り\n始め：\nＡに足せ\n始めへ飛べ"));
    // The fallback of -1 is needed because 0 is a real line: without it a name that was not found
    // would look like one defined on the first line.
    EXPECT_EQ(found.procedures.value(QString::fromUtf16(u"二倍"), -1), 1);
    // The head is kept with its parameters and particles but without 手順は and the space after it,
    // while the key is the bare name.
    EXPECT_EQ(found.procedureHeads.value(QString::fromUtf16(u"二倍")),
              QString::fromUtf16(u"二倍（［数］を）"));
    // The key leaves out the ： that marks the label in the program.
    EXPECT_EQ(found.labels.value(QString::fromUtf16(u"始め"), -1), 4);
    EXPECT_EQ(found.variables.value(QString::fromUtf16(u"Ａ"), -1), 0);
    EXPECT_EQ(found.variables.value(QString::fromUtf16(u"数"), -1), 1);
    EXPECT_FALSE(found.labels.contains(QString::fromUtf16(u"終点")));

    // A へ-argument that is a file name or a number is no variable to list.
    const ProgramDefinitions saved =
        DefinitionsOf(QString::fromUtf16(u"「x」を「a.txt」へ保存\n私の場所＝1\n2に足せ"));
    // Compares the whole list of keys, so anything listed besides 私の場所 fails. Neither the file
    // name before へ nor the number before に in the last sentence may appear.
    EXPECT_EQ(saved.variables.keys(), QStringList{QString::fromUtf16(u"私の場所")});
}

}  // namespace
}  // namespace vorn
