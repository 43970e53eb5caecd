// The simple kinds driven on their real widgets: scrolling, ticking, clicking and keys,
// which procedures ran in which order and what they read; and a window holding one of
// each, rendered.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include "core/width.h"
#include "driven_program.h"
#include "gui/simple_controls.h"
#include "gui/vorn_window.h"

namespace vorn {
namespace {
using namespace driven;

// Where a part of the scroll bar lies, as its style draws it.
QPoint PartOf(QScrollBar& bar, QStyle::SubControl part) {
    // QScrollBar's own initStyleOption is protected, so the option is filled by hand. The range,
    // the value and the page step decide where the style puts the thumb and the track around it;
    // with one of them left at its default, the point would belong to another layout.
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = bar.orientation();
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = bar.sliderPosition();
    option.sliderValue = bar.value();
    option.singleStep = bar.singleStep();
    option.pageStep = bar.pageStep();
    option.subControls = QStyle::SC_All;
    // The rectangle is in the bar's own coordinates, as QTest's mouse functions take them. It
    // holds for the present value, so callers ask again once the value has changed.
    return bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, part, &bar).center();
}

QScrollBar* Bar() {
    return qobject_cast<QScrollBar*>(WidgetNamed(QStringLiteral("縦スクロールバー1")));
}

// An arrow is worth 3 and the track 10, so the recorded value shows which part was hit. The click
// procedure writes the value it reads, the move procedure just its name. The two mouse-button
// procedures, one for the bar and one for the window, are there to stay silent.
const char16_t kScrollProgram[] =
    uR"(縦スクロールバー1を作れ
縦スクロールバー1の大きさは、17，200
縦スクロールバー1の最大値は、100
縦スクロールバー1の最小幅は、3
縦スクロールバー1の最大幅は、10
手順は　縦スクロールバー1をクリック
　記録は、記録＆「クリック」＆縦スクロールバー1の数字＆「/」
終わり
手順は　縦スクロールバー1を移動
　記録は、記録＆「移動」＆「/」
終わり
手順は　縦スクロールバー1でマウスのボタンを下げる
　記録は、記録＆「下げる/」
終わり
手順は　でマウスのボタンを下げる
　記録は、記録＆「窓/」
終わり)";

TEST(SimpleControlsTest, ArrowsAndTheTrackChangeTheValueAndRunTheClick) {
    RunDriven(QString::fromUtf16(kScrollProgram), [] {
        QScrollBar* bar = Bar();
        ASSERT_NE(bar, nullptr);
        // The values run 0 + 3 = 3, 3 + 10 = 13, 13 - 3 = 10. Each click asks for its part anew,
        // because the thumb has moved and the track below it has shrunk.
        QTest::mouseClick(bar, Qt::LeftButton, {}, PartOf(*bar, QStyle::SC_ScrollBarAddLine));
        Settle();
        QTest::mouseClick(bar, Qt::LeftButton, {}, PartOf(*bar, QStyle::SC_ScrollBarAddPage));
        Settle();
        QTest::mouseClick(bar, Qt::LeftButton, {}, PartOf(*bar, QStyle::SC_ScrollBarSubLine));
        Settle();
    });
    // No mouse steps on a scroll bar, and the window beneath never hears of it.
    EXPECT_EQ(Record(), QStringLiteral("クリック3/クリック13/クリック10/"));
}

TEST(SimpleControlsTest, DraggingTheThumbMovesAndTheReleaseRunsOneClick) {
    RunDriven(QString::fromUtf16(kScrollProgram), [] {
        QScrollBar* bar = Bar();
        ASSERT_NE(bar, nullptr);
        // The grab point is taken once, before the press, and both moves are measured from it: 20,
        // then 40 pixels down.
        const QPoint thumb = PartOf(*bar, QStyle::SC_ScrollBarSlider);
        QTest::mousePress(bar, Qt::LeftButton, {}, thumb);
        QTest::mouseMove(bar, thumb + QPoint(0, 20));
        QTest::mouseMove(bar, thumb + QPoint(0, 40));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, thumb + QPoint(0, 40));
        Settle();
        EXPECT_GT(bar->value(), 0);
    });
    const QString record = Record();
    // A click entry in front would mean that the press or the drag itself had run the click. The
    // number of moves is left open, while the clicks must be exactly 1, the one from the release.
    EXPECT_TRUE(record.startsWith(QStringLiteral("移動/"))) << record.toStdString();
    EXPECT_EQ(record.count(QStringLiteral("クリック")), 1) << record.toStdString();
    EXPECT_TRUE(record.endsWith(QStringLiteral("/"))) << record.toStdString();
    EXPECT_FALSE(record.contains(QStringLiteral("下げる"))) << record.toStdString();
}

// Three left clicks and one change from code make the four entries: ticked 1, unticked 0, greyed
// 2, ticked 1. The procedure thus runs for setCheckState as well, and the right click adds
// nothing.
TEST(SimpleControlsTest, TickingACheckBoxRunsItsClickWithTheNewValue) {
    RunDriven(QStringLiteral("チェック1を作れ\n"
                             "手順は　チェック1をクリック\n"
                             "　記録は、記録＆チェック1のチェック＆「/」\n"
                             "終わり"),
              [] {
                  auto* box = qobject_cast<QCheckBox*>(WidgetNamed(QStringLiteral("チェック1")));
                  ASSERT_NE(box, nullptr);
                  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, 8));
                  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, 8));
                  // The program greys it; the user's next tick makes it ticked, not grey.
                  box->setTristate(true);
                  // Qt numbers partly checked as 1 and checked as 2, while the program reads grey
                  // as 2 and ticked as 1, so the state has to be translated, not passed through.
                  box->setCheckState(Qt::PartiallyChecked);
                  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, 8));
                  QTest::mouseClick(box, Qt::RightButton, {}, QPoint(6, 8));
              });
    EXPECT_EQ(Record(), QStringLiteral("1/0/2/1/"));
}

// Option 1 has no procedure for a single click, so ticking it from the test leaves no entry.
// Option 2's click writes both ticks side by side: 01 means the first is off and the second on.
const char16_t kOptionProgram[] =
    uR"(オプション1を作れ
オプション2を作れ
オプション2の位置は、10，40
手順は　オプション2をクリック
　記録は、記録＆「クリック」＆オプション1のチェック＆オプション2のチェック＆「/」
終わり
手順は　オプション2を右クリック
　記録は、記録＆「右」＆オプション2のチェック＆「/」
終わり
手順は　オプション2でマウスのボタンを上げる
　記録は、記録＆「上げる/」
終わり
手順は　オプション2でマウスのボタンを下げる
　記録は、記録＆「下げる/」
終わり
手順は　オプションをダブルクリック
　記録は、記録＆「二回/」
終わり)";

QRadioButton* Option(int number) {
    return qobject_cast<QRadioButton*>(WidgetNamed(QStringLiteral("オプション%1").arg(number)));
}

TEST(SimpleControlsTest, AnOptionsClickRunsOnReleaseAfterItIsTicked) {
    RunDriven(QString::fromUtf16(kOptionProgram), [] {
        // Option 1 starts ticked so that the 0 in 01 proves the click on option 2 took its tick
        // away; unticked from the start, it would read 0 anyway.
        Option(1)->setChecked(true);
        QTest::mouseClick(Option(2), Qt::LeftButton, {}, QPoint(6, 8));
        Settle();
        QTest::mouseClick(Option(2), Qt::RightButton, {}, QPoint(6, 8));
        Settle();
        QTest::mouseDClick(Option(2), Qt::LeftButton, {}, QPoint(6, 8));
        Settle();
    });
    // Ticked before its procedure ran, the other one of the group unticked; no press
    // step; a double click reaches the kind-wide procedure.
    EXPECT_TRUE(Record().startsWith(QStringLiteral("クリック01/上げる/右1/上げる/二回/")))
        << Record().toStdString();
}

TEST(SimpleControlsTest, OptionGroupsArePerContainer) {
    RunDriven(QStringLiteral("オプション1を作れ\nオプション2を作れ\nオプション3を作れ\n"
                             "フレーム1を作れ\nフレーム1の大きさは、120，90"),
              [] {
                  auto* frame = qobject_cast<QGroupBox*>(WidgetNamed(QStringLiteral("フレーム1")));
                  ASSERT_NE(frame, nullptr);
                  // Radio buttons exclude one another among the children of one parent, so moving
                  // two into the frame splits the three into two groups. setParent hides a widget,
                  // hence the show(). The rows land at 20 * 2 - 20 = 20 and 20 * 3 - 20 = 40,
                  // inside the frame's height of 90.
                  for (int number : {2, 3}) {
                      Option(number)->setParent(frame);
                      Option(number)->move(5, 20 * number - 20);
                      Option(number)->show();
                  }
                  QTest::mouseClick(Option(1), Qt::LeftButton, {}, QPoint(6, 8));
                  QTest::mouseClick(Option(2), Qt::LeftButton, {}, QPoint(6, 8));
                  EXPECT_TRUE(Option(1)->isChecked());
                  EXPECT_TRUE(Option(2)->isChecked());
                  // This click tells two groups from no grouping at all: option 2 loses its tick
                  // to option 3, and option 1 keeps its own.
                  QTest::mouseClick(Option(3), Qt::LeftButton, {}, QPoint(6, 8));
                  EXPECT_TRUE(Option(1)->isChecked());
                  EXPECT_FALSE(Option(2)->isChecked());
                  EXPECT_TRUE(Option(3)->isChecked());
              });
}

TEST(SimpleControlsTest, ClickingAPassiveControlRunsItsStepsThenItsClickAndNotTheWindows) {
    struct Case {
        const char16_t* name;
    };
    const Case cases[] = {{u"ラベル1"}, {u"ピクチャー1"}, {u"イメージ1"}, {u"フレーム1"}};
    for (const Case& c : cases) {
        const QString name = QString::fromUtf16(c.name);
        // Five procedures belong to the control and two to the window; the window's have no name
        // in front of the particle and must stay silent. The size of 60 by 40 puts the clicked
        // point (20, 20) inside the control whatever its kind.
        const QString program =
            name + QStringLiteral("を作れ\n") + name + QStringLiteral("の大きさは、60，40\n") +
            QStringLiteral("手順は　") + name +
            QStringLiteral("でマウスのボタンを下げる\n　記録は、記録＆「下げる/」\n終わり\n") +
            QStringLiteral("手順は　") + name +
            QStringLiteral("を左クリック\n　記録は、記録＆「左/」\n終わり\n") +
            QStringLiteral("手順は　") + name +
            QStringLiteral("でマウスのボタンを上げる\n　記録は、記録＆「上げる/」\n終わり\n") +
            QStringLiteral("手順は　") + name +
            QStringLiteral(
                "をクリック\n　記録は、記録＆「クリック」＆これのオブジェクト名＆「/」"
                "\n終わり\n") +
            QStringLiteral("手順は　") + name +
            QStringLiteral("をダブルクリック\n　記録は、記録＆「二回/」\n終わり\n") +
            QStringLiteral("手順は　をクリック\n　記録は、記録＆「窓/」\n終わり\n") +
            QStringLiteral(
                "手順は　でマウスのボタンを下げる\n　記録は、記録＆「窓下げる/」\n終わり");
        RunDriven(program, [&] {
            QWidget* widget = WidgetNamed(name);
            ASSERT_NE(widget, nullptr) << name.toStdString();
            QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(20, 20));
            Settle();
            // Qt's double click: the press becomes the double-click event, then a release.
            QTest::mouseDClick(widget, Qt::LeftButton, {}, QPoint(20, 20));
            QTest::mouseRelease(widget, Qt::LeftButton, {}, QPoint(20, 20));
            Settle();
        });
        // The release that ends the double click runs its mouse steps but no click.
        const QString click =
            QStringLiteral("下げる/左/上げる/クリック") + ToFullWidth(name) + QStringLiteral("/");
        // For ラベル1 the record is 下げる/左/上げる/クリックラベル１/二回/左/上げる/. The object name comes back with a
        // full-width digit, hence ToFullWidth. 下げる occurs once, because the second press arrives
        // as the double click.
        EXPECT_EQ(Record(), click + QStringLiteral("二回/左/上げる/")) << name.toStdString();
        EXPECT_FALSE(Record().contains(QStringLiteral("窓"))) << Record().toStdString();
    }
}

TEST(SimpleControlsTest, APictureBoxsResizeRunsAfterQtsHandlerWhileTheWindowShows) {
    RunDriven(QStringLiteral("ピクチャー1を作れ\n"
                             "手順は　ピクチャー1の大きさが変わる\n"
                             "　記録は、記録＆ピクチャー1の大きさ＆「/」\n"
                             "終わり"),
              [] {
                  // Showing the window may already have recorded a size, so the checks compare
                  // with this snapshot and not with an empty record.
                  Settle();
                  const QString before = Record();
                  WidgetNamed(QStringLiteral("ピクチャー1"))->resize(80, 60);
                  // Queued: not inside Qt's resize handling.
                  EXPECT_EQ(Record(), before);
                  Settle();
                  EXPECT_EQ(Record(), before + QStringLiteral("80，60/"));
                  TheModel().MainWindow()->hide();
                  WidgetNamed(QStringLiteral("ピクチャー1"))->resize(90, 70);
                  Settle();
                  EXPECT_EQ(Record(), before + QStringLiteral("80，60/"));
              });
}

TEST(SimpleControlsTest, KeyStatesFollowTheKeysOurWindowsReceived) {
    RunDriven(QStringLiteral("手順は　キーボードAを押す\n"
                             "　記録は、記録＆「押」＆キー状態（「A」）＆キー状態（「a」）＆"
                             "キー状態（16）＆「/」\n"
                             "終わり\n"
                             "手順は　キーボードシフト＋Aを押す\n"
                             "　記録は、記録＆「シ」＆キー状態（「A」）＆キー状態（16）＆「/」\n"
                             "終わり\n"
                             "手順は　Aを離す\n"
                             "　記録は、記録＆「離」＆キー状態（「A」）＆「/」\n"
                             "終わり\n"
                             "手順は　エンターを離す\n"
                             "　記録は、記録＆「エ」＆キー状態（エンター）＆キー状態（13）＆「/」\n"
                             "終わり"),
              [] {
                  QWidget* window = TheModel().MainWindow();
                  // Pressing A writes 押100: "A" is held, "a" and 16 are not. Its release writes
                  // 離0, so the key must already count as up when the release procedure reads it.
                  // With Shift the entry is シ11, 16 now reading 1 as well.
                  QTest::keyPress(window, Qt::Key_A);
                  QTest::keyRelease(window, Qt::Key_A);
                  QTest::keyPress(window, Qt::Key_A, Qt::ShiftModifier);
                  QTest::keyRelease(window, Qt::Key_A);
                  QTest::keyPress(window, Qt::Key_Return);
                  // No procedure is bound to pressing Enter, so the held state is read from
                  // outside, between press and release. The release procedure then reads 0 under
                  // both the key's name and the number 13.
                  EXPECT_EQ(ValueOf(Rt(), QStringLiteral("キー状態（エンター）")),
                            QStringLiteral("1"));
                  QTest::keyRelease(window, Qt::Key_Return);
              });
    EXPECT_EQ(Record(), QStringLiteral("押100/離0/シ11/離0/エ00/"));
}

TEST(SimpleControlsTest, HandlesNameTheirObjectsForTheirLifeOnly) {
    int button = 0;
    int window = 0;
    RunDriven(QStringLiteral("ボタン1を作れ\nラベル1を作れ\n"
                             "記録は、ハンドル＆「，」＆ＤＣハンドル＆「，」＆ボタン1のハンドル"),
              [&] {
                  const QStringList numbers = Record().split(QStringLiteral("，"));
                  ASSERT_EQ(numbers.size(), 3);
                  window = numbers[0].toInt();
                  button = numbers[2].toInt();
                  EXPECT_EQ(numbers[1].toInt(), window + 1);
                  EXPECT_EQ(TheModel().ObjectOfHandle(window), TheModel().MainWindow());
                  EXPECT_EQ(TheModel().ObjectOfHandle(button),
                            WidgetNamed(QStringLiteral("ボタン1")));
                  // The label was made straight after the button, yet the next number does not
                  // name it.
                  EXPECT_EQ(TheModel().ObjectOfHandle(button + 1), nullptr);
              });
    // The next run's objects are new: the old numbers name nothing, new ones differ.
    RunDriven(QStringLiteral("ボタン1を作れ\n記録は、ボタン1のハンドル"), [&] {
        EXPECT_EQ(TheModel().ObjectOfHandle(button), nullptr);
        // If numbering started over with each run, a handle kept from the run before could name
        // the wrong object; a fresh number rules that out.
        EXPECT_NE(Record().toInt(), button);
        EXPECT_EQ(TheModel().ObjectOfHandle(Record().toInt()),
                  WidgetNamed(QStringLiteral("ボタン1")));
    });
}

// ---- A window of each kind, rendered ---------------------------------------------------

const char16_t kEveryKind[] =
    uR"(ウィンドウ０の大きさは、320，240
縦スクロールバー1を作れ
縦スクロールバー1の位置は、290，10
縦スクロールバー1の大きさは、17，120
縦スクロールバー1の最大値は、10
縦スクロールバー1の数字は、3
横スクロールバー1を作れ
横スクロールバー1の位置は、10，200
横スクロールバー1の大きさは、200，17
チェック1を作れ
チェック1の位置は、10，10
チェック1のチェックは、1
オプション1を作れ
オプション1の位置は、10，35
オプション1のチェックは、1
ピクチャー1を作れ
ピクチャー1の位置は、10，60
ピクチャー1の背景は、&hffff00
イメージ1を作れ
イメージ1の位置は、90，60
イメージ1の拡大縮小は、1
ラベル1を作れ
ラベル1の位置は、10，120
ラベル1の内容は、「ラベルの文字」
ラベル1の背景は、&h80ffff
ラベル1の自動調整は、1
形1を作れ
形1の位置は、180，10
形1の大きさは、60，40
形1の形は、楕円
形1の線の太さは、3
形1の線の色は、255
形1の塗りつぶし色を&h00ff00に変え
ライン1を作れ
ライン1のX1は、180
ライン1のY1は、70
ライン1のX2は、270
ライン1のY2は、110
ライン1のBorderWidthは、2
ライン1のBorderColorは、16711680
フレーム1を作れ
フレーム1の位置は、180，120
フレーム1の大きさは、100，60
フレーム1の内容は、「枠」)";

TEST(SimpleControlsTest, AWindowOfEveryKindRendersAtTheSizesGiven) {
    RunDriven(QString::fromUtf16(kEveryKind), [] {
        // The program gives the image control a place and turns stretching on, but sets neither
        // picture nor size; both come from here. In plain red, scaling cannot change the colour
        // that is checked.
        QImage red(16, 16, QImage::Format_RGB32);
        red.fill(Qt::red);
        ASSERT_TRUE(ShowPictureOn(*WidgetNamed(QStringLiteral("イメージ1")), red));
        // The image now covers 90 to 137 across and 60 to 91 down. The pixel read later at (136,
        // 90) is near its far corner, which an unstretched picture, ending at 105 and 75, would
        // not reach.
        WidgetNamed(QStringLiteral("イメージ1"))->resize(48, 32);
        VornWindow* window = TheModel().MainWindow();
        ASSERT_NE(window, nullptr);
        Settle();
        // grab() paints the window with its children. The checks below read the picture with
        // window coordinates, which match its pixels at a device pixel ratio of 1.
        const QImage shot = window->grab().toImage();
        const QString folder =
            QCoreApplication::applicationDirPath() + QStringLiteral("/../artefacts");
        QDir().mkpath(folder);
        EXPECT_TRUE(shot.save(folder + QStringLiteral("/simple_controls.png")));
        struct Expected {
            const char16_t* name;
            QRect geometry;
        };
        // The check box, the option and the picture box get no size from the program, so the table
        // pins their defaults: 65 x 17, 73 x 17 and 65 x 49. The label and the line are not
        // listed; they are checked below by width and by colour.
        const Expected kinds[] = {
            {u"縦スクロールバー1", QRect(290, 10, 17, 120)},
            {u"横スクロールバー1", QRect(10, 200, 200, 17)},
            {u"チェック1", QRect(10, 10, 65, 17)},
            {u"オプション1", QRect(10, 35, 73, 17)},
            {u"ピクチャー1", QRect(10, 60, 65, 49)},
            {u"イメージ1", QRect(90, 60, 48, 32)},
            {u"形1", QRect(180, 10, 60, 40)},
            {u"フレーム1", QRect(180, 120, 100, 60)},
        };
        for (const Expected& kind : kinds) {
            QWidget* widget = WidgetNamed(QString::fromUtf16(kind.name));
            ASSERT_NE(widget, nullptr);
            EXPECT_EQ(widget->geometry(), kind.geometry)
                << QString::fromUtf16(kind.name).toStdString();
            EXPECT_TRUE(widget->isVisible());
        }
        // The picture box's back colour (written as red, green, blue) fills its inside,
        // the shape's fill its middle, and the line (its colour a number 0x00BBGGRR)
        // passes its midpoint in blue.
        EXPECT_EQ(shot.pixelColor(40, 85), QColor(255, 255, 0));
        EXPECT_EQ(shot.pixelColor(210, 30), QColor(0, 255, 0));
        // The midpoint of (180, 70) and (270, 110) is (225, 90). The colour 16711680 is 0xFF0000,
        // whose top byte is the blue one in this order.
        EXPECT_EQ(shot.pixelColor(225, 90), QColor(0, 0, 255));
        // Stretched, the 16 × 16 picture fills the whole 48 × 32 image.
        EXPECT_EQ(shot.pixelColor(136, 90), QColor(255, 0, 0));
        // The label fits itself to its text, whose width depends on the font, so there is just a
        // lower bound.
        EXPECT_GT(WidgetNamed(QStringLiteral("ラベル1"))->width(), 65);
    });
}

}  // namespace
}  // namespace vorn
