/*
 * Opens real message and input boxes through QtUserInterface and checks, from inside each open
 * dialog, what it shows and what answer the call returns. These calls block until their dialog
 * closes, so the tests pass them to a helper whose timer runs an inspector within the dialog's own
 * event loop. The inspector has to end the dialog, by a button, Escape, accept or reject; only
 * then does the call return its answer for the final check. The remaining tests look at
 * application-wide state: the display name, the font substitutions and the translation of Qt's own
 * texts, the last two prepared in main before the tests start.
 */
#include "platform/qt/qt_ui.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Runs `inspect` on the modal widget that the call opens, once it is up. A watchdog
// closes whatever is still open after a few seconds, so a box that never appears or is
// never answered fails the test instead of hanging it.
template <typename Call>
auto WhileModalIsOpen(Call call, std::function<void(QWidget*)> inspect) {
    // Shared with the timer's lambda by reference, which is sound because the timer is a local of
    // the same function and ends with it.
    bool inspected = false;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && !inspected && modal->isVisible()) {
            // Set before the inspector runs, so that later ticks do not inspect the same dialog
            // again. An inspector that leaves early through a failed assertion leaves the dialog
            // open, and the branch below then closes it.
            inspected = true;
            inspect(modal);
        } else if (clock.elapsed() > 5000 && modal != nullptr) {
            ADD_FAILURE() << "the modal widget was not answered";
            modal->close();
        }
    });
    // The timer has to be running before the call, since the call does not return until the dialog
    // is closed and its ticks arrive through the dialog's loop.
    poll.start();
    auto result = call();
    poll.stop();
    // Catches a call that returned without opening a dialog, in which case none of the inspector's
    // checks ran.
    EXPECT_TRUE(inspected) << "no modal widget appeared";
    return result;
}

// The captions as a sorted "|" list: the order on screen is the desktop's convention.
std::string Sorted(QStringList texts) {
    // Expected and actual captions both go through this sort, so the cases may list them in any
    // order: "はい|いいえ|キャンセル" becomes "いいえ|はい|キャンセル" on both sides.
    texts.sort();
    return texts.join(u'|').toStdString();
}

// Joins the captions of the box's buttons in the sorted form that the expected string is brought
// into as well.
std::string ButtonTexts(const QMessageBox* box) {
    QStringList texts;
    for (QAbstractButton* button : box->buttons())
        texts.append(button->text());
    return Sorted(texts);
}

// Finds a button by its exact caption and returns null if there is none, so callers check before
// clicking. The button still belongs to the box.
QAbstractButton* ButtonWithText(const QMessageBox* box, const QString& text) {
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == text) return button;
    }
    return nullptr;
}

// One style number and what it must produce. The style is a sum: in the cases 16, 32, 48 and 64
// select the icon and the small remainder selects the set of buttons. Adding 256 to 32 + 4 changes
// neither.
struct BoxCase {
    int style;
    QMessageBox::Icon icon;
    std::string buttons;
    QString press;  // empty: press the Escape key
    int answer;
};

// Each case opens a box, checks its look, answers it by a button or Escape and compares the
// returned code.
TEST(QtUserInterfaceTest, MessageBoxesShowTheIconAndButtonsOfTheirStyle) {
    const std::vector<BoxCase> cases = {
        {0, QMessageBox::NoIcon, "OK", "OK", kAnswerOk},
        {64, QMessageBox::Information, "OK", "", kAnswerOk},
        {48 + 1, QMessageBox::Warning, "OK|キャンセル", "キャンセル", kAnswerCancel},
        {16 + 1, QMessageBox::Critical, "OK|キャンセル", "", kAnswerCancel},
        {16 + 2, QMessageBox::Critical, "中止|再試行|無視", "無視", kAnswerIgnore},
        {32 + 3, QMessageBox::Question, "はい|いいえ|キャンセル", "はい", kAnswerYes},
        {32 + 4, QMessageBox::Question, "はい|いいえ", "いいえ", kAnswerNo},
        {5, QMessageBox::NoIcon, "再試行|キャンセル", "再試行", kAnswerRetry},
        {32 + 4 + 256, QMessageBox::Question, "はい|いいえ", "はい", kAnswerYes},
    };
    QtUserInterface ui;
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.style);
        // The text has a Windows line break; the box must show it as a single "\n", which the
        // inspector compares.
        const QString text = QStringLiteral("続けますか？\r\n二行目");
        const int answer = WhileModalIsOpen(
            [&] { return ui.ShowMessage(text, c.style, QStringLiteral("Vornelia")); },
            [&](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(box->text(), QStringLiteral("続けますか？\n二行目"));
                EXPECT_EQ(box->windowTitle(), QStringLiteral("Vornelia"));
                EXPECT_EQ(box->icon(), c.icon);
                EXPECT_EQ(ButtonTexts(box), Sorted(QString::fromStdString(c.buttons).split(u'|')));
                if (c.press.isEmpty()) {
                    // The key event goes straight to the box, so the test does not depend on
                    // keyboard focus. Escape answers Cancel where there is such a button, and OK
                    // where OK is the sole button, as the style 64 case shows.
                    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                    QApplication::sendEvent(box, &escape);
                } else {
                    QAbstractButton* button = ButtonWithText(box, c.press);
                    ASSERT_NE(button, nullptr);
                    button->click();
                }
            });
        EXPECT_EQ(answer, c.answer);
    }
}

TEST(QtUserInterfaceTest, ScriptTextIsNeverMarkupAndTheFirstButtonIsTheDefault) {
    QtUserInterface ui;
    const int answer = WhileModalIsOpen(
        [&] { return ui.ShowError(QStringLiteral("<b>太字</b>"), 48 + 4, QStringLiteral("t")); },
        [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            // With Qt's automatic format the tags would be taken as rich text and 太字 shown in
            // bold; plain text shows them as written.
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            ASSERT_NE(box->defaultButton(), nullptr);
            EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("はい"));
            // Clicking the default button also proves that it is wired to the right answer: 48 + 4
            // offers はい and いいえ, and はい must return Yes.
            box->defaultButton()->click();
        });
    EXPECT_EQ(answer, kAnswerYes);
}

TEST(QtUserInterfaceTest, JapaneseTextRendersInTheBox) {
    QtUserInterface ui;
    // The box shows the text through the default font; it must hold Japanese glyphs
    // (the fallback font is what the screenshot under /tmp shows).
    WhileModalIsOpen(
        [&] {
            return ui.ShowMessage(QStringLiteral("日本語のメッセージです。\r\n保存しますか？"),
                                  32 + 4, QStringLiteral("Vornelia"));
        },
        [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            // Renders the box into a pixmap, which also works on the offscreen platform. Saving it
            // needs a writable /tmp.
            const QPixmap picture = box->grab();
            EXPECT_FALSE(picture.isNull());
            EXPECT_TRUE(picture.save(QStringLiteral("/tmp/vornelia_message_box.png")));
            for (QAbstractButton* button : box->buttons()) {
                const QFontMetrics metrics(button->font());
                // Only the first character of each caption is looked up, in the button's own font,
                // since that may differ from the box's.
                EXPECT_TRUE(metrics.inFont(button->text().at(0))) << button->text().toStdString();
            }
            const QFontMetrics metrics(box->font());
            for (QChar c : QStringLiteral("日本語のメッセージ"))
                EXPECT_TRUE(metrics.inFont(c));
            // Ends the box so the call can return; the answer is not compared.
            box->reject();
        });
}

// An empty optional stands for a cancelled dialog, which differs from an accepted empty text.
struct AskCase {
    bool accept;
    std::optional<QString> answer;
};

TEST(QtUserInterfaceTest, AskTextShowsAnInputBox) {
    const std::vector<AskCase> cases = {
        {true, QStringLiteral("太郎")},
        {false, std::nullopt},
    };
    QtUserInterface ui;
    for (const AskCase& c : cases) {
        const std::optional<QString> answer = WhileModalIsOpen(
            [&] {
                return ui.AskText(QStringLiteral("名前は？"), QStringLiteral("入力"),
                                  QStringLiteral("初期値"));
            },
            [&](QWidget* modal) {
                auto* dialog = qobject_cast<QInputDialog*>(modal);
                ASSERT_NE(dialog, nullptr);
                EXPECT_EQ(dialog->labelText(), QStringLiteral("名前は？"));
                EXPECT_EQ(dialog->windowTitle(), QStringLiteral("入力"));
                EXPECT_EQ(dialog->textValue(), QStringLiteral("初期値"));
                // The text is changed in both cases. The rejected one therefore shows that typed
                // text is dropped, and the accepted one that the new text comes back, not the
                // initial value.
                dialog->setTextValue(QStringLiteral("太郎"));
                if (c.accept) {
                    dialog->accept();
                } else {
                    dialog->reject();
                }
            });
        EXPECT_EQ(answer, c.answer) << c.accept;
    }
}

TEST(QtUserInterfaceTest, ApplicationTitleIsTheDisplayName) {
    QtUserInterface ui;
    ui.SetApplicationTitle(QStringLiteral("計算機"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("計算機"));
    // The display name belongs to the whole application, so it is set once more to keep 計算機 from
    // reaching later tests.
    ui.SetApplicationTitle(QStringLiteral("Vornelia"));
}

TEST(QtUserInterfaceTest, ABoxIsADialogWideEnoughForItsTitle) {
    QtUserInterface ui;
    const QString title = QStringLiteral(
        "とても長いタイトルのメッセージボックスがここにあります。題名が枠で切れてはいけません、最後"
        "まで読めること");
    // Both start at values that fail the checks below, so an inspector that did not run cannot
    // pass for a good result.
    int boxWidth = 0;
    bool minMax = true;
    WhileModalIsOpen([&] { return ui.ShowMessage(QStringLiteral("短い"), 0, title); },
                     [&](QWidget* modal) {
                         boxWidth = modal->width();
                         minMax = modal->windowFlags().testAnyFlag(Qt::WindowMinMaxButtonsHint);
                         modal->close();
                     });
    EXPECT_FALSE(minMax);
    // The title is measured in the application's font, and the box must be wider than that
    // although its message is very short.
    EXPECT_GT(boxWidth, QFontMetrics(QApplication::font()).horizontalAdvance(title));
}

// Needs the IPA fonts installed. QFontInfo reports the family that was really matched, while the
// font itself would just repeat the requested name.
TEST(QtUserInterfaceTest, ClassicJapaneseFontNamesFindInstalledFonts) {
    struct Case {
        const char16_t* name;
        const char16_t* family;
    };
    const Case cases[] = {
        {u"ＭＳ ゴシック", u"IPAGothic"}, {u"ＭＳ Ｐゴシック", u"IPAPGothic"},
        {u"MS UI Gothic", u"IPAPGothic"}, {u"ＭＳ 明朝", u"IPAMincho"},
        {u"ＭＳ Ｐ明朝", u"IPAPMincho"},
    };
    for (const Case& c : cases) {
        const QFont font(QString::fromUtf16(c.name));
        EXPECT_EQ(QFontInfo(font).family(), QString::fromUtf16(c.family))
            << QString::fromUtf16(c.name).toStdString();
    }
}

TEST(QtUserInterfaceTest, QtsOwnTextsAreJapanese) {
    // Without a matching translation this call returns its source text, "Cancel"; the context name
    // has to match as well.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"),
              QStringLiteral("キャンセル"));
}

}  // namespace
}  // namespace vorn
