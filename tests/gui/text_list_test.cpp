// Text boxes, lists and combo boxes driven by simulated input on their real widgets:
// what the user types or chooses reaches the values and the event procedures.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QUrl>

#include "driven_program.h"
#include "gui/vorn_window.h"
#include "run/executor.h"

namespace vorn {
namespace {

using driven::Record;
using driven::RunDriven;
using driven::WidgetNamed;

// Evaluates an expression in the running program. The tests call it inside the callback, while the
// program's widgets are there, and keep the answer in a local for the checks that follow the run.
QString Value(const QString& expression) {
    return ValueOf(driven::Rt(), expression);
}

// Gives the widget the keyboard, as a click into it would.
void Focus(QWidget* widget) {
    // Qt gives the keyboard to a widget of the active window, so activation comes first;
    // processing events lets both steps take effect before a key is sent. The mouse reason matters
    // too: with a tab reason a QLineEdit selects its whole text, and the next key would replace
    // it.
    widget->window()->activateWindow();
    widget->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
}

TEST(TextControlsTest, TypingChangesTheTextAndRunsItsChangeEachTime) {
    QString seen;
    RunDriven(QStringLiteral("テキスト1を作れ\n"
                             "手順は　テキスト1が変化\n"
                             "　記録は、記録＆テキスト1の内容＆「/」\n"
                             "終わり"),
              [&] {
                  QWidget* box = WidgetNamed(QStringLiteral("テキスト1"));
                  ASSERT_NE(box, nullptr);
                  Focus(box);
                  // Each letter is a change of its own, and the procedure reads the text with that
                  // letter already in it.
                  QTest::keyClicks(box, QStringLiteral("abc"));
                  seen = Value(QStringLiteral("テキスト1の内容"));
              });
    EXPECT_EQ(seen, QStringLiteral("abc"));
    EXPECT_EQ(Record(), QStringLiteral("a/ab/abc/"));
}

TEST(TextControlsTest, TheFocusComingAndGoingRunsActiveAndLeave) {
    RunDriven(QStringLiteral("テキスト1を作れ\nテキスト2を作れ\n"
                             "手順は　テキスト1をアクティブ\n　記録は、記録＆「入/」\n終わり\n"
                             "手順は　テキスト1を離れる\n　記録は、記録＆「出/」\n終わり"),
              [] {
                  QWidget* first = WidgetNamed(QStringLiteral("テキスト1"));
                  QWidget* second = WidgetNamed(QStringLiteral("テキスト2"));
                  ASSERT_TRUE(first && second);
                  Focus(first);
                  Focus(second);
              });
    EXPECT_EQ(Record(), QStringLiteral("入/出/"));
}

TEST(TextControlsTest, EnterInAMultiLineBoxIsACrLfOfTheValueAndMovesTheCaretLine) {
    QString text;
    QString line;
    QString column;
    QString start;
    RunDriven(QStringLiteral("文章テキスト1を作れ"), [&] {
        QWidget* box = WidgetNamed(QStringLiteral("文章テキスト1"));
        ASSERT_NE(qobject_cast<QPlainTextEdit*>(box), nullptr);
        Focus(box);
        QTest::keyClicks(box, QStringLiteral("ab"));
        QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClicks(box, QStringLiteral("c"));
        text = Value(QStringLiteral("文章テキスト1の内容"));
        // The caret ends behind the c. Line and column count from 1, giving 2 and 2. The selection
        // start counts the characters in front of it, a, b, CR, LF and c, giving 5; Qt's own
        // position, with one character for the break, would be 4.
        line = Value(QStringLiteral("文章テキスト1の行数"));
        column = Value(QStringLiteral("文章テキスト1の桁数"));
        start = Value(QStringLiteral("文章テキスト1の選択スタート"));
    });
    EXPECT_EQ(text, QStringLiteral("ab\r\nc"));
    EXPECT_EQ(line, QStringLiteral("2"));
    EXPECT_EQ(column, QStringLiteral("2"));
    EXPECT_EQ(start, QStringLiteral("5"));
}

TEST(TextControlsTest, TheLengthLimitHoldsForTypingInBothKinds) {
    QString line;
    QString area;
    RunDriven(QStringLiteral("テキスト1を作れ\nテキスト1の制限文字数は、3\n"
                             "文章テキスト1を作れ\n文章テキスト1の制限文字数は、4"),
              [&] {
                  QWidget* one = WidgetNamed(QStringLiteral("テキスト1"));
                  QWidget* many = WidgetNamed(QStringLiteral("文章テキスト1"));
                  ASSERT_TRUE(one && many);
                  Focus(one);
                  QTest::keyClicks(one, QStringLiteral("abcdef"));
                  Focus(many);
                  // The line break counts two: "x", CR LF and "y" fill the four.
                  QTest::keyClicks(many, QStringLiteral("x"));
                  QTest::keyClick(many, Qt::Key_Return);
                  // With Qt's one-character break, x, break, y and z would be exactly four and the
                  // z would get in. Counted as CR LF, the break leaves room for the y alone.
                  QTest::keyClicks(many, QStringLiteral("yz"));
                  line = Value(QStringLiteral("テキスト1の内容"));
                  area = Value(QStringLiteral("文章テキスト1の内容"));
              });
    EXPECT_EQ(line, QStringLiteral("abc"));
    EXPECT_EQ(area, QStringLiteral("x\r\ny"));
}

TEST(TextControlsTest, TheLengthLimitLeavesALongerProgramTextAndRefusesTypingOnIt) {
    QString written;
    QString typed;
    QString shortened;
    RunDriven(QStringLiteral("テキスト1を作れ\nテキスト1の内容は、「abcdef」\n"
                             "テキスト1の制限文字数は、3"),
              [&] {
                  QWidget* box = WidgetNamed(QStringLiteral("テキスト1"));
                  ASSERT_NE(box, nullptr);
                  // A QLineEdit's own maxLength would cut the text to abc at once, so the limit
                  // has to be applied to typing instead. Here six characters stand under a limit
                  // of 3.
                  written = Value(QStringLiteral("テキスト1の内容"));
                  Focus(box);
                  QTest::keyClick(box, Qt::Key_End);
                  QTest::keyClicks(box, QStringLiteral("g"));
                  typed = Value(QStringLiteral("テキスト1の内容"));
                  // Deleting works above the limit: End has put the caret behind the last letter,
                  // so f, e and d go. The 6 - 3 = 3 characters left are just the limit, and x, y
                  // and z are still refused.
                  QTest::keyClick(box, Qt::Key_Backspace);
                  QTest::keyClick(box, Qt::Key_Backspace);
                  QTest::keyClick(box, Qt::Key_Backspace);
                  QTest::keyClicks(box, QStringLiteral("xyz"));
                  shortened = Value(QStringLiteral("テキスト1の内容"));
              });
    EXPECT_EQ(written, QStringLiteral("abcdef"));
    EXPECT_EQ(typed, QStringLiteral("abcdef"));
    EXPECT_EQ(shortened, QStringLiteral("abc"));
}

TEST(TextControlsTest, UndoTakesBackWhatWasTyped) {
    QString before;
    QString after;
    RunDriven(QStringLiteral("テキスト1を作れ\nテキスト1の内容は、「元」"), [&] {
        QWidget* box = WidgetNamed(QStringLiteral("テキスト1"));
        ASSERT_NE(box, nullptr);
        Focus(box);
        QTest::keyClick(box, Qt::Key_End);
        QTest::keyClicks(box, QStringLiteral("xy"));
        before = Value(QStringLiteral("テキスト1の内容"));
        // One undo takes back both typed letters together and stops at the text the program set; 元
        // itself must remain.
        RunComnd(driven::Rt(), QStringLiteral("テキスト1を元に戻"));
        after = Value(QStringLiteral("テキスト1の内容"));
    });
    EXPECT_EQ(before, QStringLiteral("元xy"));
    EXPECT_EQ(after, QStringLiteral("元"));
}

TEST(TextControlsTest, EnterPressesTheDefaultButtonBeforeItTypesALineBreak) {
    QString text;
    RunDriven(QStringLiteral("文章テキスト1を作れ\nボタン1を作れ\nボタン1のエンターは、1\n"
                             "手順は　ボタン1をクリック\n　記録は、記録＆「押/」\n終わり"),
              [&] {
                  QWidget* box = WidgetNamed(QStringLiteral("文章テキスト1"));
                  ASSERT_NE(box, nullptr);
                  Focus(box);
                  QTest::keyClicks(box, QStringLiteral("a"));
                  // The box has the focus, and without a default button this key would break the
                  // line. The button whose エンター is 1 takes it first: one click is recorded and the
                  // text stays "a", with no CR LF behind it.
                  QTest::keyClick(box, Qt::Key_Return);
                  text = Value(QStringLiteral("文章テキスト1の内容"));
              });
    EXPECT_EQ(text, QStringLiteral("a"));
    EXPECT_EQ(Record(), QStringLiteral("押/"));
}

TEST(TextControlsTest, TheWrappingTwinIsANewWidgetInTheOldPlaceAndTheOldGoes) {
    // Both flags start at the opposite of what is expected. An ASSERT in the callback returns from
    // the callback alone, so after an early stop the checks below still run, and fail on these
    // values.
    bool wrapsBefore = true;
    bool wrapsAfter = false;
    QRect place;
    // A QPointer turns null by itself when its widget is deleted, so the old box can be asked
    // about later, whether it is already gone or still there but hidden.
    QPointer<QWidget> old;
    QWidget* twin = nullptr;
    RunDriven(QStringLiteral("文章テキスト1を作れ\n文章テキスト1の位置は、7，9\n"
                             "文章テキスト1の内容は、「長い行」\n"
                             "手順は　文章テキスト1をクリック\n"
                             "　記録は、記録＆それのオブジェクト名＆「/」\n"
                             "終わり"),
              [&] {
                  old = WidgetNamed(QStringLiteral("文章テキスト1"));
                  ASSERT_NE(qobject_cast<QPlainTextEdit*>(old.data()), nullptr);
                  wrapsBefore = static_cast<QPlainTextEdit*>(old.data())->lineWrapMode() !=
                                QPlainTextEdit::NoWrap;
                  RunComnd(driven::Rt(), QStringLiteral("文章テキスト1の折り返しは、1"));
                  // The name must be looked up again: setting the wrapping replaces the widget,
                  // and the earlier pointer still means the old one.
                  twin = WidgetNamed(QStringLiteral("文章テキスト1"));
                  ASSERT_NE(qobject_cast<QPlainTextEdit*>(twin), nullptr);
                  wrapsAfter =
                      static_cast<QPlainTextEdit*>(twin)->lineWrapMode() != QPlainTextEdit::NoWrap;
                  place = twin->geometry();
                  EXPECT_NE(twin, old.data());
                  EXPECT_TRUE(twin->isVisible());
                  EXPECT_TRUE(!old || old->isHidden());
                  // The twin's clicks are the box's events under its name.
                  QTest::mouseClick(static_cast<QPlainTextEdit*>(twin)->viewport(), Qt::LeftButton);
              });
    EXPECT_FALSE(wrapsBefore);
    EXPECT_TRUE(wrapsAfter);
    EXPECT_EQ(place.topLeft(), QPoint(7, 9));
    // The procedure was written for the box before the swap and runs for the twin. The object name
    // comes back with its digit in full width.
    EXPECT_EQ(Record(), QStringLiteral("文章テキスト１/"));
}

TEST(TextControlsTest, ADoubleClickIsOneClickThenTheDoubleClick) {
    RunDriven(QStringLiteral("テキスト1を作れ\n"
                             "手順は　テキスト1をクリック\n　記録は、記録＆「一/」\n終わり\n"
                             "手順は　テキスト1をダブルクリック\n　記録は、記録＆「二/」\n終わり"),
              [] {
                  QWidget* box = WidgetNamed(QStringLiteral("テキスト1"));
                  ASSERT_NE(box, nullptr);
                  // As the platform delivers one: a click, then the double click and its
                  // release.
                  QTest::mouseClick(box, Qt::LeftButton);
                  QTest::mouseDClick(box, Qt::LeftButton);
                  // The release that ends the double click must not count as a second click, or
                  // the record would be 一/二/一/.
                  QTest::mouseRelease(box, Qt::LeftButton);
              });
    EXPECT_EQ(Record(), QStringLiteral("一/二/"));
}

TEST(ListControlsTest, ClickingAnItemChoosesItAndRunsTheClick) {
    QString index;
    RunDriven(QStringLiteral("リスト1を作れ\nリスト1の大きさは、100，80\n"
                             "リスト1の一覧は、「一、二、三」\n"
                             "手順は　リスト1をクリック\n"
                             "　記録は、記録＆リスト1の番号＆リスト1の内容＆「/」\n"
                             "終わり\n"
                             "手順は　リスト1をダブルクリック\n"
                             "　記録は、記録＆「二回/」\n"
                             "終わり"),
              [&] {
                  auto* list = qobject_cast<QListWidget*>(WidgetNamed(QStringLiteral("リスト1")));
                  ASSERT_NE(list, nullptr);
                  // visualItemRect answers in viewport coordinates, and a list's mouse events
                  // arrive at its viewport, so the clicks go there and not to the list itself.
                  // Items count from 0: the second one is recorded as 1二.
                  const QRect second = list->visualItemRect(list->item(1));
                  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
                  // A double click is a click, then the double click.
                  const QRect third = list->visualItemRect(list->item(2));
                  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, third.center());
                  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, third.center());
                  index = Value(QStringLiteral("リスト1の番号"));
              });
    EXPECT_EQ(index, QStringLiteral("2"));
    EXPECT_EQ(Record(), QStringLiteral("1二/2三/二回/"));
}

TEST(ListControlsTest, TheKeyboardChoosesInADropDownList) {
    QString chosen;
    RunDriven(QStringLiteral("選択リスト1を作れ\n選択リスト1の一覧は、「春、夏」\n"
                             "手順は　選択リスト1をクリック\n"
                             "　記録は、記録＆選択リスト1の内容＆「/」\n"
                             "終わり"),
              [&] {
                  QWidget* combo = WidgetNamed(QStringLiteral("選択リスト1"));
                  ASSERT_NE(qobject_cast<QComboBox*>(combo), nullptr);
                  Focus(combo);
                  // Nothing is chosen at first, so the first Down lands on 春 (0) and the second on
                  // 夏 (1), each running the click. Were 春 chosen from the start, the first Down
                  // would already give 夏.
                  QTest::keyClick(combo, Qt::Key_Down);
                  QTest::keyClick(combo, Qt::Key_Down);
                  chosen = Value(QStringLiteral("選択リスト1の番号"));
              });
    EXPECT_EQ(chosen, QStringLiteral("1"));
    EXPECT_EQ(Record(), QStringLiteral("春/夏/"));
}

TEST(ListControlsTest, TypingIntoAComboRunsItsChangeAndChoosingDoesNot) {
    QString typed;
    RunDriven(QStringLiteral("入力選択リスト1を作れ\n入力選択リスト1の一覧は、「甲、乙」\n"
                             "手順は　入力選択リスト1が変化\n"
                             "　記録は、記録＆「変/」\n"
                             "終わり\n"
                             "手順は　入力選択リスト1をクリック\n"
                             "　記録は、記録＆「選/」\n"
                             "終わり"),
              [&] {
                  auto* combo =
                      qobject_cast<QComboBox*>(WidgetNamed(QStringLiteral("入力選択リスト1")));
                  ASSERT_TRUE(combo && combo->lineEdit());
                  Focus(combo);
                  // An editable combo box takes its keys in its line edit, so they are sent there.
                  // Two letters make two changes.
                  QTest::keyClicks(combo->lineEdit(), QStringLiteral("xy"));
                  typed = Value(QStringLiteral("入力選択リスト1の内容"));
                  // Qt puts the chosen item's text into the line edit too, yet the record gains
                  // just 選: a text that changes through choosing must not be reported as typing.
                  combo->setCurrentIndex(1);
              });
    EXPECT_EQ(typed, QStringLiteral("xy"));
    EXPECT_EQ(Record(), QStringLiteral("変/変/選/"));
}

TEST(ListControlsTest, KeysTypedIntoListsAndCombosReachTheWindowsKeyProcedures) {
    const char16_t* const controls[] = {u"リスト1", u"入力選択リスト1", u"文章テキスト1"};
    for (const char16_t* name : controls) {
        const QString control = QString::fromUtf16(name);
        RunDriven(control + QStringLiteral("を作れ\n"
                                           "手順は　でキーボードを押す\n"
                                           "　記録は、記録＆押したキー＆「/」\n"
                                           "終わり"),
                  [&] {
                      QWidget* widget = WidgetNamed(control);
                      ASSERT_NE(widget, nullptr) << control.toStdString();
                      auto* combo = qobject_cast<QComboBox*>(widget);
                      // An editable combo box hands the keyboard to its line edit, so the key has
                      // to be sent to that inner widget; the list and the text box take it
                      // directly.
                      QWidget* target = combo && combo->lineEdit() ? combo->lineEdit() : widget;
                      Focus(target);
                      QTest::keyClick(target, Qt::Key_K);
                  });
        // The key must be reported once, although an inner widget and the control around it might
        // each pass it on; K/K/ would fail. It is named in upper case though no Shift was held.
        EXPECT_EQ(Record(), QStringLiteral("K/")) << control.toStdString();
    }
}

TEST(ListControlsTest, FilesDroppedOnATextOrAListRunItsDropProcedure) {
    const char16_t* const controls[] = {u"テキスト1", u"文章テキスト1", u"リスト1"};
    for (const char16_t* name : controls) {
        const QString control = QString::fromUtf16(name);
        QString text;
        RunDriven(control + QStringLiteral("を作れ\n手順は　") + control +
                      QStringLiteral("にドラッグ＆ドロップ\n"
                                     "　記録は、ドロップされたファイル\n"
                                     "終わり"),
                  [&] {
                      QWidget* widget = WidgetNamed(control);
                      ASSERT_NE(widget, nullptr);
                      auto* area = qobject_cast<QAbstractScrollArea*>(widget);
                      // The list and the multi-line box are scroll areas, which get their drops on
                      // the viewport; the single-line box gets them itself.
                      QWidget* target = area ? area->viewport() : widget;
                      QMimeData mime;
                      mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt")),
                                    QUrl::fromLocalFile(QStringLiteral("/tmp/b.txt"))});
                      // The events hold a pointer to the mime data, so it must live until both
                      // have been sent. In a real drag Qt offers the drop to a widget that
                      // accepted the drag, hence the check on the enter event.
                      QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton,
                                            {});
                      QCoreApplication::sendEvent(target, &enter);
                      EXPECT_TRUE(enter.isAccepted()) << control.toStdString();
                      QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, {});
                      QCoreApplication::sendEvent(target, &drop);
                      text = Value(control + QStringLiteral("の内容"));
                  });
        // The file URLs reach the program as plain local paths in the order given, joined by a
        // comma without a space.
        EXPECT_EQ(Record(), QStringLiteral("/tmp/a.txt,/tmp/b.txt")) << control.toStdString();
        // The paths are not typed into the control as well.
        EXPECT_EQ(text, QString()) << control.toStdString();
    }
}

}  // namespace
}  // namespace vorn
