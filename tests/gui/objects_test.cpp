// Programs with objects driven by simulated input: which procedures ran, in which
// order, with which event data.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <functional>

#include "core/runtime.h"
#include "driven_program.h"
#include "engine/process_runtime.h"
#include "gui/object_model.h"
#include "gui/properties.h"
#include "gui/vorn_window.h"
#include "language/values.h"
#include "platform/user_interface.h"
#include "vornelia/Vorn.h"

namespace vorn {
namespace {
using namespace driven;

// ---- Clicks --------------------------------------------------------------------------

const char16_t kMouseProcedures[] =
    uR"(ボタン1を作れ
手順は　ボタン1でマウスのボタンを下げる
　記録は、記録＆「下げる」＆押したボタン＆「，」＆マウスの横＆「，」＆マウスの縦＆「/」
終わり
手順は　ボタン1を左クリック
　記録は、記録＆「左/」
終わり
手順は　ボタン1を右クリック
　記録は、記録＆「右/」
終わり
手順は　ボタン1でマウスのボタンを上げる
　記録は、記録＆「上げる」＆押したボタン＆「/」
終わり
手順は　ボタン1をクリック
　記録は、記録＆「クリック」＆これのオブジェクト名＆「/」
終わり)";

// The left click comes before the release and the plain click after it. The press records button 1
// and the position 5，6, and the object's own name is written with a full-width digit although the
// program says ボタン1.
TEST(ObjectEventsTest, AClickRunsTheMouseStepsThenTheClickWithTheirData) {
    RunDriven(QString::fromUtf16(kMouseProcedures), [] {
        QTest::mouseClick(WidgetNamed(QStringLiteral("ボタン1")), Qt::LeftButton, {}, QPoint(5, 6));
    });
    EXPECT_EQ(Record(), QStringLiteral("下げる1，5，6/左/上げる1/クリックボタン１/"));
}

// The order is as for the left button, with 2 as the button number, but the plain click procedure
// stays out.
TEST(ObjectEventsTest, ARightClickRunsTheRightClickOnceAndNoClick) {
    RunDriven(QString::fromUtf16(kMouseProcedures), [] {
        QTest::mouseClick(WidgetNamed(QStringLiteral("ボタン1")), Qt::RightButton, {},
                          QPoint(7, 8));
    });
    EXPECT_EQ(Record(), QStringLiteral("下げる2，7，8/右/上げる2/"));
}

// Runs one small program per rule of the name lookup, clicks the named button and compares which
// procedure wrote into 記録.
TEST(ObjectEventsTest, ProcedureNamesFallBackFromTheObjectToItsKind) {
    struct Case {
        const char16_t* program;
        const char16_t* clicked;
        const char16_t* expected;
    };
    // In the first program the kind-wide procedure appends to the record, so a second run after
    // the specific one would show as 一種類 and not as 一.
    const Case cases[] = {
        // The specific name wins, and the kind-wide one is not tried after it.
        {u"ボタン1を作れ\r\n手順は　ボタン1をクリック\r\n　記録は、「一」\r\n終わり\r\n"
         u"手順は　ボタンをクリック\r\n　記録は、記録＆「種類」\r\n終わり",
         u"ボタン1", u"一"},
        {u"ボタン1を作れ\r\n手順は　ボタンをクリック\r\n　記録は、「種類」\r\n終わり", u"ボタン1",
         u"種類"},
        // An alias names no procedure.
        {u"ボタン1を「はい」として作れ\r\n手順は　はいをクリック\r\n　記録は、「別名」\r\n終わり\r"
         u"\n"
         u"手順は　ボタン1をクリック\r\n　記録は、「ボタン1」\r\n終わり",
         u"はい", u"ボタン1"},
        // On a second window the window's name comes first.
        {u"ウィンドウ２を作れ\r\nボタン1を作れ\r\n手順は　ボタン1をクリック\r\n　記録は、「主」\r\n"
         u"終わり\r\n"
         u"手順は　ウィンドウ２のボタン1をクリック\r\n　記録は、「二」\r\n終わり",
         u"ウィンドウ２のボタン1", u"二"},
        {u"ウィンドウ２を作れ\r\nボタン1を作れ\r\n手順は　ウィンドウ２のボタンをクリック\r\n"
         u"　記録は、「二の種類」\r\n終わり",
         u"ウィンドウ２のボタン1", u"二の種類"},
        // Without either nothing runs.
        {u"ボタン1を作れ\r\n手順は　ボタン2をクリック\r\n　記録は、「違う」\r\n終わり", u"ボタン1",
         u""},
    };
    for (const Case& c : cases) {
        RunDriven(QString::fromUtf16(c.program), [&] {
            QWidget* button = WidgetNamed(QString::fromUtf16(c.clicked));
            // The name used here may be an alias: はい finds the button, even though the procedure
            // that runs is the one for ボタン1.
            ASSERT_NE(button, nullptr) << QString::fromUtf16(c.clicked).toStdString();
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(3, 3));
        });
        // 記録 is emptied at the start of each run, so nothing carries over from the case before. In
        // the last case the empty record means that no procedure ran.
        EXPECT_EQ(Record(), QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.program).toStdString();
    }
}

// A procedure name that begins with the particle and names no object belongs to the main window.
// Here the plain click runs before the left click, the reverse of the order on a button.
TEST(ObjectEventsTest, AClickOnTheMainWindowRunsTheBarePhrases) {
    RunDriven(
        QStringLiteral("手順は　をクリック\r\n　記録は、記録＆「クリック/」\r\n終わり\r\n"
                       "手順は　を左クリック\r\n　記録は、記録＆「左/」\r\n終わり\r\n"
                       "手順は　でマウスのボタンを下げる\r\n　記録は、記録＆「下げる」＆押したボタ"
                       "ン＆「/」\r\n終わり"),
        [] { QTest::mouseClick(TheModel().MainWindow(), Qt::LeftButton, {}, QPoint(20, 20)); });
    EXPECT_EQ(Record(), QStringLiteral("下げる1/クリック/左/"));
}

// The window has just this one procedure, so a single 二回/ shows that the gesture ran it once.
TEST(ObjectEventsTest, ADoubleClickOnAWindowRunsItsDoubleClick) {
    RunDriven(QStringLiteral("ウィンドウ２を作れ\n手順は　ウィンドウ２をダブルクリック\n　記録は、"
                             "記録＆「二回/」\n終わり"),
              [] {
                  QTest::mouseDClick(WidgetNamed(QStringLiteral("ウィンドウ２")), Qt::LeftButton,
                                     {}, QPoint(9, 9));
              });
    EXPECT_EQ(Record(), QStringLiteral("二回/"));
}

TEST(ObjectEventsTest, TheReleaseEndingADoubleClickIsNoSecondClick) {
    RunDriven(
        QStringLiteral("手順は　をクリック\n　記録は、記録＆「クリック/」\n終わり\n"
                       "手順は　を左クリック\n　記録は、記録＆「左/」\n終わり\n"
                       "手順は　をダブルクリック\n　記録は、記録＆「二回/」\n終わり\n"
                       "手順は　でマウスのボタンを上げる\n　記録は、記録＆「上げる/」\n終わり\n"
                       "手順は　でマウスのボタンを下げる\n　記録は、記録＆「下げる/」\n終わり"),
        [] {
            // What a window gets for a double click: press, release, press, the double
            // click, release; then one more click, which is a click again.
            QWidget* window = TheModel().MainWindow();
            // One position for the whole sequence, so that no movement comes between the clicks.
            const QPoint at(9, 9);
            QTest::mousePress(window, Qt::LeftButton, {}, at);
            QTest::mouseRelease(window, Qt::LeftButton, {}, at);
            QTest::mousePress(window, Qt::LeftButton, {}, at);
            QTest::mouseDClick(window, Qt::LeftButton, {}, at);
            // This release must run the mouse-up procedure but neither click procedure: in the
            // record 二回/ is followed by 上げる/ and then directly by the next 下げる/.
            QTest::mouseRelease(window, Qt::LeftButton, {}, at);
            // Shows that the suppression covers one release only, since a full click is recorded
            // again.
            QTest::mouseClick(window, Qt::LeftButton, {}, at);
        });
    EXPECT_EQ(Record(), QStringLiteral("下げる/上げる/クリック/左/下げる/二回/上げる/"
                                       "下げる/上げる/クリック/左/"));
}

TEST(ObjectEventsTest, AClickMakesTheButtonsWindowCurrent) {
    RunDriven(QStringLiteral(
                  "ウィンドウ２を作れ\r\nボタン1を作れ\r\nウィンドウ０の名前は、「主」\r\n"
                  "手順は　ウィンドウ２のボタン1をクリック\r\n　記録は、ボタン1の名前\r\n終わり"),
              [] {
                  QWidget* button = WidgetNamed(QStringLiteral("ウィンドウ２のボタン1"));
                  // Makes the main window current first, so the click itself has to switch to the
                  // button's window before the procedure runs.
                  TheModel().SetCurrentWindow(TheModel().MainWindow());
                  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(3, 3));
              });
    // ボタン1 resolves on the current window: the button's, not the main window.
    EXPECT_EQ(Record(), QStringLiteral("ボタン"));
}

// ---- Keys ----------------------------------------------------------------------------

TEST(ObjectEventsTest, KeysRunTheWindowsKeyProceduresWithTheKeyName) {
    // For one key press the general procedure runs first and gets the key's name, then the one for
    // シフト＋A, then the キーボード form; the release comes last. The test's key click with a Shift
    // modifier also sends the Shift key itself, which reaches the general procedure as 16.
    RunDriven(QStringLiteral(
                  "手順は　でキーボードを押す\r\n　記録は、記録＆「押す」＆押したキー＆「/"
                  "」\r\n終わり\r\n"
                  "手順は　でシフト＋Aを押す\r\n　記録は、記録＆「シフトA/」\r\n終わり\r\n"
                  "手順は　キーボードシフト＋Aを押す\r\n　記録は、記録＆「全体/」\r\n終わり\r\n"
                  "手順は　シフト＋Aを離す\r\n　記録は、記録＆「離す/」\r\n終わり"),
              [] { QTest::keyClick(TheModel().MainWindow(), Qt::Key_A, Qt::ShiftModifier); });
    // Shift itself goes down first and names no prefix of its own.
    EXPECT_EQ(Record(), QStringLiteral("押す16/押すシフト＋A/シフトA/全体/離す/"));
}

// Checks the text that procedures see as the pressed key, given a key code and a set of modifier
// bits.
TEST(ObjectEventsTest, KeyNamesFollowTheWindowsCodes) {
    struct Case {
        int code;
        int shift;
        const char16_t* name;
    };
    // Bit 1 is Shift, 2 is Control and 4 is Alt, and the prefixes come in the order Control, Alt,
    // Shift, so 65 with 7 names all three before A. A modifier key drops its own bit: 17 with 3
    // loses Control and keeps Shift. Codes with no name of their own appear as their number, such
    // as 112.
    const Case cases[] = {
        {65, 0, u"A"},
        {48, 0, u"0"},
        {47, 0, u"/"},
        {13, 0, u"エンター"},
        {226, 0, u"_"},
        {186, 0, u"*"},
        {191, 0, u"/"},
        {192, 0, u"@"},
        {220, 0, u"\\"},
        {223, 0, u"_"},
        {112, 0, u"112"},
        {37, 0, u"37"},
        {16, 1, u"16"},
        {17, 2, u"17"},
        {65, 1, u"シフト＋A"},
        {65, 4, u"オルト＋A"},
        {65, 3, u"コントロール＋シフト＋A"},
        {65, 7, u"コントロール＋オルト＋シフト＋A"},
        {17, 3, u"シフト＋17"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyName(c.code, c.shift), QString::fromUtf16(c.name)) << c.code << " " << c.shift;
}

// Checks the step before the naming: a Qt key and its modifiers become the Windows code that
// KeyName then turns into text.
TEST(ObjectEventsTest, QtKeysMapToWindowsCodes) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        int code;
    };
    // The codes follow the Japanese keyboard: colon and the shifted asterisk share one key and so
    // both give 186. Shift does not change a letter's code, while the keypad flag matters for
    // digits, 5 being 53 on the main keys and 101 on the keypad. An unknown key, with 0 as the
    // last argument, gives 0.
    const Case cases[] = {
        {Qt::Key_A, {}, 65},
        {Qt::Key_Z, Qt::ShiftModifier, 90},
        {Qt::Key_5, {}, 53},
        {Qt::Key_5, Qt::KeypadModifier, 101},
        {Qt::Key_F1, {}, 112},
        {Qt::Key_F12, {}, 123},
        {Qt::Key_Return, {}, 13},
        {Qt::Key_Enter, Qt::KeypadModifier, 13},
        {Qt::Key_Escape, {}, 27},
        {Qt::Key_Left, {}, 37},
        {Qt::Key_Down, {}, 40},
        {Qt::Key_Colon, {}, 186},
        {Qt::Key_Asterisk, Qt::ShiftModifier, 186},
        {Qt::Key_Semicolon, {}, 187},
        {Qt::Key_Comma, {}, 188},
        {Qt::Key_Minus, {}, 189},
        {Qt::Key_Period, {}, 190},
        {Qt::Key_Slash, {}, 191},
        {Qt::Key_At, {}, 192},
        {Qt::Key_BracketLeft, {}, 219},
        {Qt::Key_yen, {}, 220},
        {Qt::Key_BracketRight, {}, 221},
        {Qt::Key_AsciiCircum, {}, 222},
        {Qt::Key_Backslash, {}, 226},
        {Qt::Key_Shift, {}, 16},
        {Qt::Key_unknown, {}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VirtualKeyOf(c.key, c.modifiers, 0), c.code) << c.key;
}

// ---- Drops ---------------------------------------------------------------------------

void DropFiles(QWidget* target, const QStringList& paths) {
    // The events hold just a pointer to this data, so it has to outlive both of them.
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    mime.setUrls(urls);
    // A real drag enters its target before it drops, so the target gets the two events in that
    // order.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
}

// Drops the same three files on the main window for each program and compares what its procedures
// received.
TEST(ObjectEventsTest, DroppedFilesReachTheWindowOnceOrOneAtATime) {
    struct Case {
        const char16_t* program;
        const char16_t* expected;
    };
    // にドラッグ＆ドロップ runs once and sees the paths joined by commas. The forms ending in された run once
    // per file, with the path in 応答. When both kinds exist, as in the second program, the per-file
    // one runs and 全部 is not written. The double slashes there are the separator followed by the
    // next path's own slash.
    const Case cases[] = {
        {u"手順は　にドラッグ＆ドロップ\r\n　記録は、記録＆ドロップされたファイル＆「/」\r\n終わり",
         u"/tmp/a.txt,/tmp/b.txt,/tmp/c.txt/"},
        {u"手順は　ドラッグ＆ドロップされた\r\n　記録は、記録＆応答＆「/」\r\n終わり\r\n"
         u"手順は　にドラッグ＆ドロップ\r\n　記録は、記録＆「全部/」\r\n終わり",
         u"/tmp/a.txt//tmp/b.txt//tmp/c.txt/"},
        {u"手順は　にドラッグ＆ドロップされた\r\n　記録は、記録＆応答＆「;」\r\n終わり",
         u"/tmp/a.txt;/tmp/b.txt;/tmp/c.txt;"},
    };
    for (const Case& c : cases) {
        RunDriven(QString::fromUtf16(c.program), [] {
            DropFiles(TheModel().MainWindow(),
                      {QStringLiteral("/tmp/a.txt"), QStringLiteral("/tmp/b.txt"),
                       QStringLiteral("/tmp/c.txt")});
        });
        EXPECT_EQ(Record(), QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.program).toStdString();
    }
}

// ---- Windows -------------------------------------------------------------------------

TEST(ObjectEventsTest, ResizeProceduresRunAfterQtsHandlerReturned) {
    // Starts with a text that fails the check below, so a drive that did not run is noticed.
    QString duringResize = QStringLiteral("unset");
    RunDriven(QStringLiteral("ウィンドウ２を作れ\r\n手順は　ウィンドウ２の大きさが変わる\r\n"
                             "　記録は、記録＆ウィンドウ２の中の幅＆「/」\r\n終わり"),
              [&] {
                  // Lets pending events pass first, so that they do not mix with the resize under
                  // test.
                  Settle();
                  ValueOf(Rt(), QStringLiteral("記録"));
                  WidgetNamed(QStringLiteral("ウィンドウ２"))->resize(150, 90);
                  // Read straight after resize() returns. The record must still be empty here, as
                  // the procedure is put off until events are processed again.
                  duringResize = Record();
                  // Gives the postponed procedure its turn before the run is stopped.
                  Settle();
              });
    EXPECT_EQ(duringResize, QString());
    // Compares the end of the record only, so earlier sizes may stand before it; the last inner
    // width must be 150.
    EXPECT_TRUE(Record().endsWith(QStringLiteral("150/"))) << Record().toStdString();
}

// The procedure counts its calls and refuses the close when the count is 1, so the first close is
// cancelled and the second goes through.
TEST(ObjectEventsTest, CloseProceduresRunAndKeepOpenCancelsOneUserClose) {
    bool stillOpen = false;
    bool closedAtLast = false;
    RunDriven(
        QStringLiteral(
            "ウィンドウ２を作れ\r\nウィンドウ３を作れ\r\n回数は、0\r\n"
            "手順は　ウィンドウ２を閉じる\r\n　回数は、回数＋１\r\n"
            "　記録は、記録＆「閉じる」＆回数＆「/」\r\n　もし　回数＝1　なら　閉じない\r\n終わり"),
        [&] {
            // A guarded pointer, because the window is deleted during the test; it turns null at
            // that moment and can still be asked afterwards.
            QPointer<QWidget> second = WidgetNamed(QStringLiteral("ウィンドウ２"));
            second->close();
            // The close procedure has already run when close() returns, so the refusal shows at
            // once.
            stillOpen = second && second->isVisible();
            second->close();
            // The deletion itself comes later than the close, so events are processed before the
            // pointer is checked.
            Settle();
            closedAtLast = second.isNull();
        });
    EXPECT_EQ(Record(), QStringLiteral("閉じる1/閉じる2/"));
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(closedAtLast);
}

// Builds its own engine in place of RunDriven, which stops the run after its drive and would hide
// whether the close had ended it.
TEST(ObjectEventsTest, ClosingTheMainWindowDuringAWaitEndsTheRun) {
    RecordingUi ui;
    vornelia::Vorn engine;
    engine.SetUserInterface(&ui);
    // Set up before Run, which blocks; the shot fires inside the program's wait. The model is
    // asked for its main window at that moment, when the run has made one.
    QTimer::singleShot(50, [] {
        if (VornWindow* main = TheModel().MainWindow()) main->close();
    });
    // A watchdog: if the close did not end the run, the test stops it and says so.
    bool stoppedByWatchdog = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        stoppedByWatchdog = true;
        engine.DoStop();
    });
    // Has to start before Run as well, since nothing after that line executes until the run is
    // over.
    watchdog.start(10000);
    engine.Run(QStringLiteral("待機\r\n「後」を表示"), 0, QString(), false);
    EXPECT_FALSE(stoppedByWatchdog);
    // The program would show 「後」 after its wait. An empty list means that the close ended the
    // whole run and not just the wait.
    EXPECT_TRUE(ui.shown.isEmpty());
    EXPECT_EQ(Rt().RunStatus, 1);
}

// ---- Re-entrancy -----------------------------------------------------------------------

TEST(ObjectEventsTest, AnEventProcedureThatWaitsLetsOtherEventsRunInside) {
    // The click procedure writes 始, sets the timer to 10 ms and waits 0.2 seconds. The timer's
    // procedure runs within that wait, writes T and turns the timer off, so there is exactly one T
    // before 終. Left on, the timer could write several.
    RunDriven(QStringLiteral(
                  "ボタン1を作れ\r\n手順は　ボタン1をクリック\r\n　記録は、記録＆「始」\r\n"
                  "　タイマー1の時間は、10\r\n　0.2を待て\r\n　記録は、記録＆「終」\r\n終わり\r\n"
                  "手順は　タイマー1が時間になった\r\n　記録は、記録＆「T」\r\n　タイマー1の有効は"
                  "、0\r\n終わり"),
              [] {
                  QTest::mouseClick(WidgetNamed(QStringLiteral("ボタン1")), Qt::LeftButton, {},
                                    QPoint(3, 3));
              });
    EXPECT_EQ(Record(), QStringLiteral("始T終"));
}

TEST(ObjectEventsTest, AnEventProcedureMayDeleteTheObjectThatRaisedIt) {
    // Watches the widget beyond its removal from the program, to tell when the object itself is
    // deleted.
    QPointer<QWidget> button;
    QStringList shown = RunDriven(
        QStringLiteral(
            "ボタン1を作れ\r\n手順は　ボタン1をクリック\r\n　ボタン1を消せ\r\n"
            "　記録は、記録＆「消した」＆これの名前\r\n終わり\r\n"
            "手順は　ボタン1でマウスのボタンを上げる\r\n　記録は、記録＆「上げた」\r\n終わり"),
        [&] {
            button = WidgetNamed(QStringLiteral("ボタン1"));
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(3, 3));
            // The widget still exists at this point, although the program has deleted it, so the
            // click can be sent. The record shows that it runs no procedure, not even the one for
            // the mouse button going up.
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(3, 3));
            Settle();
        });
    // The mouse-up ran before the click; the deleted button takes no second click.
    EXPECT_EQ(Record(), QStringLiteral("上げた消した"));
    // The name is gone from the model right away, earlier than the widget itself.
    EXPECT_EQ(WidgetNamed(QStringLiteral("ボタン1")), nullptr);
    // It goes once no event is on the stack: here at the next reset.
    RunDriven(QString(), [] {});
    // The empty program above makes the engine start afresh, and with that the old button is
    // destroyed.
    EXPECT_TRUE(button.isNull());
}

// The click procedure stops at the modal window and goes on when it closes, so 戻った must come after
// 閉じる.
TEST(ObjectEventsTest, AnEventProcedureMayOpenAModalWindow) {
    RunDriven(
        QStringLiteral("ウィンドウ３を作れ\r\nウィンドウ２を作れ\r\nウィンドウ２の表示は、0\r\n"
                       "ウィンドウ０の表示は、1\r\nボタン1を作れ\r\n"
                       "手順は　ボタン1をクリック\r\n　記録は、「開く/」\r\n"
                       "　ウィンドウ２をモーダルで表示\r\n　記録は、記録＆「戻った/」\r\n終わり\r\n"
                       "手順は　ウィンドウ２を閉じる\r\n　記録は、記録＆「閉じる/」\r\n終わり"),
        [] {
            // Arranged before the click, because the click does not return while the modal window
            // is open. The timer fires inside that window's loop and closes it.
            QTimer::singleShot(50, [] {
                if (QWidget* second = WidgetNamed(QStringLiteral("ウィンドウ２"))) second->close();
            });
            // Takes the button from the main window's children; the program makes a single one, so
            // there is no choice between several.
            QWidget* button = nullptr;
            for (QObject* child : TheModel().MainWindow()->children())
                if (auto* candidate = qobject_cast<QPushButton*>(child)) button = candidate;
            ASSERT_NE(button, nullptr);
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(3, 3));
        });
    EXPECT_EQ(Record(), QStringLiteral("開く/閉じる/戻った/"));
}

// The timer is due every 5 ms but its procedure waits 50 ms, so it comes due repeatedly while 中 is
// 1. A second entry during that time would write 入れ子.
TEST(ObjectEventsTest, ATimerIsNotEnteredAgainWhileItsProcedureRuns) {
    RunDriven(
        QStringLiteral(
            "タイマー1の時間は、5\r\n中は、0\r\n回数は、0\r\n"
            "手順は　タイマー1が時間になった\r\n　もし　中＝1　なら　記録は、記録＆「入れ子」\r\n"
            "　中は、1\r\n　回数は、回数＋１\r\n　0.05を待て\r\n　中は、0\r\n終わり"),
        [] { Settle(200); });
    // An empty record alone would also fit a timer that did not fire at all, so the count below
    // must reach two. That also shows the timer going on after its procedure has ended.
    EXPECT_EQ(Record(), QString());
    EXPECT_GE(ValueOf(Rt(), QStringLiteral("回数")).toInt(), 2);
}

// Return and Escape go to the window and press ボタン1 and ボタン2. The last Escape goes to ボタン3 and
// still presses the cancel button, hence 一二二 with no 三.
TEST(ObjectEventsTest, EnterAndEscapePressTheDefaultAndCancelButtons) {
    RunDriven(QStringLiteral(
                  "ボタン1を作れ\nボタン1のエンターは、1\nボタン2を作れ\nボタン2のキャンセルは、1\n"
                  "ボタン3を作れ\n"
                  "手順は　ボタン1をクリック\n　記録は、記録＆「一」\n終わり\n"
                  "手順は　ボタン2をクリック\n　記録は、記録＆「二」\n終わり\n"
                  "手順は　ボタン3をクリック\n　記録は、記録＆「三」\n終わり"),
              [] {
                  QTest::keyClick(TheModel().MainWindow(), Qt::Key_Return);
                  QTest::keyClick(TheModel().MainWindow(), Qt::Key_Escape);
                  QTest::keyClick(WidgetNamed(QStringLiteral("ボタン3")), Qt::Key_Escape);
              });
    EXPECT_EQ(Record(), QStringLiteral("一二二"));
}

// The indexes differ from the order of creation: ボタン2 has 0, ボタン3 has 1 and ボタン1 has 2, so the
// chain must run in that order.
TEST(ObjectEventsTest, TabIndexesOrderTheFocusChain) {
    QWidget* first = nullptr;
    QWidget* second = nullptr;
    QWidget* third = nullptr;
    RunDriven(QStringLiteral(
                  "ボタン1を作れ\nボタン2を作れ\nボタン3を作れ\nボタン1のタブインデックスは、2\n"
                  "ボタン2のタブインデックスは、0\nボタン3のタブインデックスは、1"),
              [&] {
                  first = WidgetNamed(QStringLiteral("ボタン2"));
                  second = WidgetNamed(QStringLiteral("ボタン3"));
                  third = WidgetNamed(QStringLiteral("ボタン1"));
                  ASSERT_TRUE(first && second && third);
                  // Compares direct neighbours, so no other widget may stand between two of the
                  // buttons in the chain.
                  EXPECT_EQ(first->nextInFocusChain(), second);
                  EXPECT_EQ(second->nextInFocusChain(), third);
              });
}

// The window closes itself halfway through its click procedure, and the rest of the procedure must
// still run.
TEST(ObjectEventsTest, AWindowMayCloseItselfFromItsOwnEvent) {
    QPointer<QWidget> second;
    RunDriven(QStringLiteral("ウィンドウ３を作れ\nウィンドウ２を作れ\n"
                             "手順は　ウィンドウ２をクリック\n　ウィンドウ２を閉じる\n"
                             "　記録は、記録＆「閉じた/」\n終わり\n"
                             "手順は　ウィンドウ２を閉じる\n　記録は、記録＆「閉じる/」\n終わり"),
              [&] {
                  second = WidgetNamed(QStringLiteral("ウィンドウ２"));
                  ASSERT_NE(second, nullptr);
                  QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(10, 10));
                  // Checked as soon as the click returns: the window can no longer be found by
                  // name, whether or not the widget still exists.
                  EXPECT_EQ(WidgetNamed(QStringLiteral("ウィンドウ２")), nullptr);
              });
    // 閉じる comes first because the close procedure runs inside the closing statement; the click
    // procedure then continues and writes 閉じた.
    EXPECT_EQ(Record(), QStringLiteral("閉じる/閉じた/"));
    // An empty run, so that the reset at its start frees the window closed in the one before.
    RunDriven(QString(), [] {});
    EXPECT_TRUE(second.isNull());
}

// Only the move has a procedure, so the press and the release leave nothing in the record.
TEST(ObjectEventsTest, ADragReportsTheHeldButtonAndThePositions) {
    RunDriven(
        QStringLiteral(
            "ボタン1を作れ\nボタン1の大きさは、100，50\n"
            "手順は　ボタン1でマウスが動く\n"
            "　記録は、記録＆押したボタン＆「@」＆マウスの横＆「，」＆マウスの縦＆「/」\n終わり"),
        [] {
            QWidget* button = WidgetNamed(QStringLiteral("ボタン1"));
            QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
            // Built by hand to state the held button. A move has no button of its own, hence
            // NoButton, and the one held down is passed in the set of pressed buttons; that is
            // where the 1 in the record comes from. The global position is computed from the local
            // one so that the two agree.
            QMouseEvent move(QEvent::MouseMove, QPointF(30, 12),
                             button->mapToGlobal(QPointF(30, 12)), Qt::NoButton, Qt::LeftButton,
                             {});
            QApplication::sendEvent(button, &move);
            QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(30, 12));
        });
    EXPECT_EQ(Record(), QStringLiteral("1@30，12/"));
}

// Lives outside the test because the hook is a plain function and cannot capture a local list.
QStringList mediaCalls;

// Stands in for the media side: notes each request as one line, answers a read with 50 and a write
// with an empty text.
QString FakeMedia(Runtime&, bool read, const QString& subject, const QString& property,
                  const QString& raw) {
    mediaCalls.append((read ? QStringLiteral("read ") : QStringLiteral("write ")) + subject + u' ' +
                      property + u' ' + raw);
    return read ? QStringLiteral("50") : QString();
}

// Runs the same program twice, first with no media side set and then with the fake one, and
// compares the two outcomes.
TEST(ObjectEventsTest, MediaSubjectsGoToTheMediaSideOnceItIsThere) {
    const QString program = QStringLiteral("記録は、ＭＩＤＩの音量\nＭＩＤＩの音量を「80」に変え");
    QStringList shown = RunDriven(program, [] {});
    // With no media side, the phrase is left as its own text instead of a volume.
    EXPECT_EQ(Record(), QStringLiteral("ＭＩＤＩの音量"));
    ASSERT_FALSE(shown.isEmpty());
    // The error comes before 「準備」 in the list, as the write stands ahead of the wait, so it is the
    // first entry.
    EXPECT_TRUE(shown.front().contains(QStringLiteral("まだ利用できません")))
        << shown.front().toStdString();

    SetMediaProperties(FakeMedia);
    shown = RunDriven(program, [] {});
    // Taken out again before the checks, so the fake does not stay in place for later tests.
    SetMediaProperties(nullptr);
    EXPECT_EQ(Record(), QStringLiteral("50"));
    // The line for the read ends in a space because a read has no value. The write passes its
    // value as it stands in the source, with the brackets around 80.
    EXPECT_EQ(mediaCalls, (QStringList{QStringLiteral("read ＭＩＤＩ 音量 "),
                                       QStringLiteral("write ＭＩＤＩ 音量 「80」")}));
    // 「準備」 is the only line, so neither request showed an error this time.
    EXPECT_EQ(shown, QStringList{QStringLiteral("準備")});
}

// Both programs make ウィンドウ２ and then get the same mouse move on the main window. Only the second
// has a procedure for it, and only there may the main window become current.
TEST(ObjectEventsTest, OnlyAWindowWhoseProcedureRunsBecomesCurrent) {
    struct Case {
        const char16_t* program;
        bool mainBecomesCurrent;
    };
    const Case cases[] = {
        {u"ウィンドウ２を作れ", false},
        {u"ウィンドウ２を作れ\n手順は　でマウスが動く\n　記録は、「動いた」\n終わり", true},
    };
    for (const Case& c : cases) {
        bool mainIsCurrent = false;
        RunDriven(QString::fromUtf16(c.program), [&] {
            VornWindow* main = TheModel().MainWindow();
            QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), main->mapToGlobal(QPointF(10, 10)),
                             Qt::NoButton, Qt::NoButton, {});
            QApplication::sendEvent(main, &move);
            // Asks for a repaint, which is delivered while events settle, so the check also covers
            // an event that is no user input.
            main->update();
            Settle();
            // Read inside the drive, while the program is still waiting.
            mainIsCurrent = TheModel().CurrentWindow() == main;
        });
        EXPECT_EQ(mainIsCurrent, c.mainBecomesCurrent)
            << QString::fromUtf16(c.program).toStdString();
    }
}

TEST(ObjectEventsTest, EveryRunStartsWithAFreshMainWindowAndNoObjects) {
    // These watch the first run's widgets across the start of the second.
    QPointer<QWidget> firstMain;
    QPointer<QWidget> firstButton;
    RunDriven(QStringLiteral("ボタン1を作れ\nウィンドウ２を作れ"), [&] {
        firstMain = TheModel().MainWindow();
        firstButton = WidgetNamed(QStringLiteral("ボタン1"));
    });
    // The objects outlive the run that made them, so the button must still be there; it goes when
    // the next run starts.
    ASSERT_NE(firstButton, nullptr);
    // Both start as true, so the checks below fail if the second drive does not run.
    bool buttonFound = true;
    bool windowFound = true;
    RunDriven(QString(), [&] {
        buttonFound = WidgetNamed(QStringLiteral("ボタン1")) != nullptr;
        windowFound = WidgetNamed(QStringLiteral("ウィンドウ２")) != nullptr;
        // Reads the old pointer at this moment: once the old window is deleted it gives null, so a
        // new window that happens to reuse the same address is not mistaken for the old one.
        EXPECT_NE(TheModel().MainWindow(), firstMain.data());
    });
    EXPECT_FALSE(buttonFound);
    EXPECT_FALSE(windowFound);
    EXPECT_TRUE(firstMain.isNull());
    EXPECT_TRUE(firstButton.isNull());
}

// Asks the engine about the program's objects from outside, after the run has ended.
TEST(ObjectEventsTest, TheEditorServiceFindsObjectsAndNamesThem) {
    RecordingUi ui;
    vornelia::Vorn engine;
    engine.SetUserInterface(&ui);
    // The program has no wait, so Run returns by itself and the objects it made stay available for
    // the questions below.
    engine.Run(QStringLiteral("ボタン2を作れ\r\nボタン2の名前は、「二」\r\nウィンドウ３を作れ"), 0,
               QString(), false);
    // The answer is a variant holding an object pointer; if it held something else, value() would
    // give null and the assertion below would stop the test.
    auto* button = engine.GetSetInfo(QStringLiteral("オブジェクト"), QStringLiteral("ボタン2"))
                       .value<QObject*>();
    ASSERT_NE(qobject_cast<QPushButton*>(button), nullptr);
    // Asked for with an ASCII digit, the object reports its name with a full-width one.
    EXPECT_EQ(engine.GetObjName(button), QStringLiteral("ボタン２"));
    EXPECT_EQ(engine.GetObjName(WidgetNamed(QStringLiteral("ウィンドウ３"))),
              QStringLiteral("ウィンドウ３"));
    // A null object is allowed and has an empty name.
    EXPECT_EQ(engine.GetObjName(nullptr), QString());
    // The same call with a different first argument reads a property and returns its value, here
    // the caption set by the program.
    EXPECT_EQ(
        engine.GetSetInfo(QStringLiteral("オブジェクトの設定"), QStringLiteral("ボタン2の名前"))
            .toString(),
        QStringLiteral("二"));
    // An unknown object gives an invalid variant, not one that holds a null pointer.
    EXPECT_FALSE(
        engine.GetSetInfo(QStringLiteral("オブジェクト"), QStringLiteral("ボタン7")).isValid());
    // None of the questions, including the one about the unknown object, may show a message; the
    // list is printed if one did.
    EXPECT_TRUE(ui.shown.isEmpty()) << ui.shown.join(u'|').toStdString();
}

}  // namespace
}  // namespace vorn
