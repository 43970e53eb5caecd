// The example programs, driven by clicks on their real buttons: the calculator
// calculates, the shopping list adds, removes and sorts, and the clock shows the time.

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include "driven_program.h"
#include "gui/vorn_window.h"

namespace vorn {
namespace {

using driven::RunDriven;
using driven::WidgetNamed;

// Evaluates a script expression in the running program's runtime, so object properties are read as
// the program itself would read them.
QString Value(const QString& expression) {
    return ValueOf(driven::Rt(), expression);
}

// The example without its final wait, which the driven run supplies.
QString ExampleWithoutWait(const QString& name) {
    // A file that cannot be opened yields an empty string, which the callers' first assertion
    // turns into a failure before anything runs.
    QFile file(QStringLiteral(VORNELIA_EXAMPLES_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    // The match is on the whole line, so an indented 待機 inside a procedure stays. If the example's
    // own wait stayed too, the program would stop there before showing 「準備」, and the drive would
    // not start until the watchdog gave up on the run.
    lines.removeOne(QStringLiteral("待機"));
    return lines.join(u'\n');
}

// Looks the button up afresh for each click and then processes pending events, so that follow-up
// work is done before the next read. A failed assertion leaves just this helper; the calling test
// goes on.
void Click(const QString& button) {
    QWidget* widget = WidgetNamed(button);
    ASSERT_NE(widget, nullptr) << button.toStdString();
    QTest::mouseClick(widget, Qt::LeftButton);
    QCoreApplication::processEvents();
}

// The calculator's keys, by their caption, are ボタン1 … ボタン16 in rows of four.
QString CalculatorKey(QChar caption) {
    // The position in this string is the button number less one: 7 is at index 0 and gives ボタン1, ＋
    // is at index 15 and gives ボタン16. Digits are ASCII but the operators and Ｃ are full-width, so
    // the key strings below must be spelled the same way. A caption not in the string gives ボタン0.
    const QString order = QStringLiteral("789÷456×123－0Ｃ＝＋");
    return QStringLiteral("ボタン") + QString::number(order.indexOf(caption) + 1);
}

// The calculator's display is the text box テキスト1; its content is compared as text, so 4.5 must
// appear exactly so.
QString Display() {
    return Value(QStringLiteral("テキスト1の内容"));
}

TEST(ExamplesTest, TheCalculatorWorksLeftToRightAndRefusesToDivideByZero) {
    const QString program = ExampleWithoutWait(QStringLiteral("calculator.vorn"));
    ASSERT_FALSE(program.isEmpty());
    struct Case {
        QString keys;
        QString display;
    };
    // The cases share one run of the program, so what one leaves behind reaches the next. That is
    // why each one after the first starts with Ｃ.
    const Case cases[] = {
        {QStringLiteral("12＋3＝"), QStringLiteral("15")},
        {QStringLiteral("Ｃ8×4－2＝"), QStringLiteral("30")},
        {QStringLiteral("Ｃ9÷2＝"), QStringLiteral("4.5")},
        {QStringLiteral("Ｃ7÷0＝"), QStringLiteral("0")},
        {QStringLiteral("Ｃ5"), QStringLiteral("5")},
    };
    QStringList displays;
    const QStringList shown = RunDriven(program, [&] {
        for (const Case& c : cases) {
            for (QChar key : c.keys)
                Click(CalculatorKey(key));
            displays.append(Display());
        }
    });
    // If the drive did not run to its end, the list is shorter than the cases; the size check then
    // fails the test instead of indexing past the end.
    for (size_t i = 0; i < std::size(cases); ++i) {
        ASSERT_LT(static_cast<qsizetype>(i), displays.size());
        EXPECT_EQ(displays[i], cases[i].display) << cases[i].keys.toStdString();
    }
    // The refusal is a message box, which the recording interface keeps as a line; the display
    // itself is back at 0.
    EXPECT_TRUE(shown.contains(QStringLiteral("0 では割れません")));
}

TEST(ExamplesTest, TheShoppingListAddsRemovesTheSelectedItemAndSorts) {
    const QString program = ExampleWithoutWait(QStringLiteral("list.vorn"));
    ASSERT_FALSE(program.isEmpty());
    QStringList steps;
    RunDriven(program, [&] {
        auto* entry = qobject_cast<QLineEdit*>(WidgetNamed(QStringLiteral("テキスト1")));
        auto* list = qobject_cast<QListWidget*>(WidgetNamed(QStringLiteral("リスト1")));
        // The assertion returns from the drive alone. The list of steps then stays empty, so the
        // comparison at the end fails as well.
        ASSERT_TRUE(entry && list);
        const auto items = [] { return Value(QStringLiteral("リスト1の一覧")); };
        Click(QStringLiteral("ボタン1"));  // nothing typed: nothing added
        steps.append(items());
        entry->setFocus();
        QTest::keyClicks(entry, QStringLiteral("pan"));
        Click(QStringLiteral("ボタン1"));
        // The slash separates the list from the text box. The expected step ends in "pan/" with
        // nothing after it, which shows that adding an item also empties the box.
        steps.append(items() + u'/' + Value(QStringLiteral("テキスト1の内容")));
        Click(QStringLiteral("ボタン2"));  // nothing selected: nothing removed
        steps.append(items());
        // Row 0 is りんご, so that is the item missing from the next step.
        list->setCurrentRow(0);
        Click(QStringLiteral("ボタン2"));
        steps.append(items());
        Click(QStringLiteral("ボタン3"));
        steps.append(items());
    });
    // One entry per recorded step. In the last, the sorted order puts Latin letters before kana
    // and kana before kanji.
    const QStringList expected{
        QStringLiteral("りんご,たまご,牛乳"),     QStringLiteral("りんご,たまご,牛乳,pan/"),
        QStringLiteral("りんご,たまご,牛乳,pan"), QStringLiteral("たまご,牛乳,pan"),
        QStringLiteral("pan,たまご,牛乳"),
    };
    EXPECT_EQ(steps, expected);
}

// Reads the label as the program left it, then empties it and waits for a tick to fill it again.
TEST(ExamplesTest, TheClockShowsTheTimeAndItsTimerWritesItAgain) {
    const QString program = ExampleWithoutWait(QStringLiteral("clock.vorn"));
    ASSERT_FALSE(program.isEmpty());
    QString shown;
    QString afterTick;
    RunDriven(program, [&] {
        shown = Value(QStringLiteral("ラベル1の名前"));
        auto* label = qobject_cast<QLabel*>(WidgetNamed(QStringLiteral("ラベル1")));
        auto* timer =
            qobject_cast<QTimer*>(driven::TheModel().Find(QStringLiteral("タイマー1"), true));
        ASSERT_TRUE(label && timer);
        EXPECT_EQ(timer->interval(), 1000);
        // Only the timer's procedure can bring the emptied label's text back.
        label->clear();
        // Restarts the timer with a 1 ms interval so the test need not wait a full second. This
        // overwrites the interval, so the check for 1000 has to come before it.
        timer->start(1);
        // Keeps processing events until the label has text or five seconds have passed; a plain
        // sleep would not let the timer fire.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !label->text().isEmpty(); }, 5000));
        afterTick = Value(QStringLiteral("ラベル1の名前"));
    });
    // Checks the form, not the time itself: 09:05:00 matches, 9:05:00 does not, so the hour must
    // have two digits.
    const QRegularExpression time(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"));
    EXPECT_TRUE(time.match(shown).hasMatch()) << shown.toStdString();
    EXPECT_TRUE(time.match(afterTick).hasMatch()) << afterTick.toStdString();
}

}  // namespace
}  // namespace vorn
