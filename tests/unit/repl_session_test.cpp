/*
 * Lines typed one at a time are gathered into chunks, and a session runs those chunks while
 * remembering the procedures they define. BlockCollector.Add tells after each line whether the
 * text so far is whole; Take then hands it out and Discard drops it. ReplSession keeps the text of
 * the definitions and places them after the chunk being run, so a line number can be traced back
 * to a procedure. The tests check these steps separately, without a terminal.
 */
#include "startup/repl_session.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <vector>

#include "vornelia/Vorn.h"

namespace vorn {
namespace {

// Where a chunk ends: after each line, whether the lines so far are whole.
TEST(BlockCollector, GathersLinesUntilEveryBlockHasEnded) {
    // Each line is paired with the answer that Add must give right after it, so a block that
    // closes too early fails at that very line.
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, bool>> lines;
    };
    // In the nested もし row the number of open blocks goes 1, 2, 1, 0, and only the last line
    // answers true. The procedure row is different: its inner もし and loop have no closing lines,
    // yet 終わり completes the chunk, because inside a procedure it ends the whole definition.
    const std::vector<Case> cases = {
        {"a statement", {{"「a」を表示", true}}},
        {"one-line もし", {{"もし　Ａ＝１　なら　「a」を表示", true}}},
        {"one-line loop", {{"「「x」を表示」を3回繰り返", true}}},
        {"leaving a loop is no loop", {{"繰り返しからぬける", true}}},
        {"a loop that says not how often runs no block", {{"繰り返", true}}},
        {"もし block",
         {{"もし　Ａ＝１　なら", false},
          {"「a」を表示", false},
          {"他なら", false},
          {"「b」を表示", false},
          {"もし終わり", true}}},
        {"nested もし blocks",
         {{"もし　Ａ＝１　なら", false},
          {"　　もし　Ｂ＝２　なら", false},
          {"　　もし終わり", false},
          {"もし終わり", true}}},
        {"a stray もし終わり opens nothing", {{"もし終わり", true}}},
        {"a comment after the head", {{"もし　Ａ＝１　なら ’note", false}, {"もし終わり", true}}},
        {"a なら inside a comment is no head", {{"もし　Ａ＝１ ’なら", true}}},
        {"loop block with a counter",
         {{"Ｉに1から3まで繰り返す", false}, {"Ｉを表示", false}, {"繰り返し終わり", true}}},
        {"counted loop block", {{"3回繰り返", false}, {"くりかえし終わり", true}}},
        {"loop block ends at a bare 終わり", {{"永遠に繰り返", false}, {"終わり", true}}},
        {"nested loops and もし",
         {{"2回繰り返", false},
          {"　　もし　Ａ＝１　なら", false},
          {"　　　　3回繰り返", false},
          {"　　　　繰り返し終わり", false},
          {"　　もし終わり", false},
          {"繰り返し終わり", true}}},
        {"procedure",
         {{"手順は　挨拶", false},
          {"　　もし　Ａ＝１　なら", false},
          {"　　3回繰り返", false},
          {"終わり", true}}},
        {"procedure closed by おわり", {{"手順は　挨拶", false}, {"おわり", true}}},
        {"a loop's closing line does not end a procedure",
         {{"手順は　数える", false},
          {"　　3回繰り返", false},
          {"　　繰り返し終わり", false},
          {"終わり", true}}},
    };
    for (const Case& c : cases) {
        // A new collector for every row keeps a block left open by one row from changing the
        // answers in the next.
        BlockCollector collector;
        for (const auto& [line, whole] : c.lines)
            EXPECT_EQ(collector.Add(QString::fromUtf8(line)), whole) << c.what << ": " << line;
    }
}

TEST(BlockCollector, TakesTheChunkAndStartsAfresh) {
    BlockCollector collector;
    // False alone does not mean that a block is open: blank input also gives false. Pending tells
    // the two apart.
    EXPECT_FALSE(collector.Add(QString()));
    EXPECT_FALSE(collector.Add(QStringLiteral("　 ")));
    EXPECT_FALSE(collector.Pending()) << "blank lines before a statement are no chunk";
    EXPECT_FALSE(collector.Add(QStringLiteral("もし　Ａ＝１　なら")));
    // Inside an open block a blank line is kept, as the doubled \r\n in the taken text shows.
    // Dropping it would shift the line numbers of everything below it.
    EXPECT_FALSE(collector.Add(QString()));
    EXPECT_TRUE(collector.Pending());
    EXPECT_TRUE(collector.Add(QStringLiteral("もし終わり")));
    EXPECT_EQ(collector.Take(), QStringLiteral("もし　Ａ＝１　なら\r\n\r\nもし終わり"));
    EXPECT_FALSE(collector.Pending());

    // A dropped block leaves nothing open behind it.
    EXPECT_FALSE(collector.Add(QStringLiteral("3回繰り返")));
    collector.Discard();
    // Had the discarded loop still been open, this whole statement would have answered false.
    EXPECT_TRUE(collector.Add(QStringLiteral("「a」を表示")));
    EXPECT_EQ(collector.Take(), QStringLiteral("「a」を表示"));
}

TEST(DefinedProcedureName, ReadsTheHead) {
    // The name ends where the parameter list or a comment begins. An empty result means that the
    // line is no definition, as when 手順は stands inside quotes.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("手順は　挨拶"), QStringLiteral("挨拶")},
        {QStringLiteral("手順は　倍（［Ｘ］を）"), QStringLiteral("倍")},
        {QStringLiteral("手順は　test"), QStringLiteral("test")},
        {QStringLiteral("　手順は　挨拶　’note"), QStringLiteral("挨拶")},
        {QStringLiteral("「手順は」を表示"), QString()},
        {QStringLiteral("挨拶"), QString()},
    };
    for (const auto& [head, name] : cases)
        EXPECT_EQ(DefinedProcedureName(head), name) << head.toStdString();
}

// A later definition of a name replaces the earlier one and goes to the end; the lines
// of a run after its chunk are the definitions' lines, in that order.
TEST(ReplSession, KeepsDefinitionsAndKnowsTheirLines) {
    vornelia::Vorn engine;
    ReplSession session(engine, 0);
    session.Start();
    // The first version has three lines and its replacement two, so line numbers computed from the
    // old text would be off in the checks below.
    const QString one = QStringLiteral("手順は　一\r\n　　Ａ＝1\r\n終わり");
    const QString two = QStringLiteral("手順は　two（［Ｘ］を）\r\n終わり");
    const QString oneAgain = QStringLiteral("手順は　一\r\n終わり");
    session.RunChunk(one);
    session.RunChunk(two);
    EXPECT_EQ(session.Definitions(), (QStringList{one, two}));
    session.RunChunk(oneAgain);
    EXPECT_EQ(session.Definitions(), (QStringList{two, oneAgain}));

    session.RunChunk(QStringLiteral("Ｂ＝1\r\nＣ＝2"));
    EXPECT_FALSE(session.Ended());
    const std::pair<int32_t, QString> places[] = {
        {1, QString()},
        {2, QString()},
        {3, QStringLiteral("手順「two」の1行目")},
        {4, QStringLiteral("手順「two」の2行目")},
        {5, QStringLiteral("手順「一」の1行目")},
        {6, QStringLiteral("手順「一」の2行目")},
        {7, QString()},
    };
    for (const auto& [line, place] : places)
        EXPECT_EQ(session.PlaceOfLine(line), place) << line;

    // Ended was still false after the ordinary chunks, so it is this statement that turns it true.
    session.RunChunk(QStringLiteral("終了"));
    EXPECT_TRUE(session.Ended());
}

}  // namespace
}  // namespace vorn
