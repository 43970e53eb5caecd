// The desktop functions on a real (offscreen) desktop: the clipboard, the screen, the
// cursor, the fonts and this process's windows, read through the engine.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDialog>
#include <QFontDatabase>
#include <QMimeData>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <memory>

#include "vornelia/Vorn.h"

namespace vorn {
namespace {

QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

// What a host asking the engine for the value would get.
QString Evaluate(const char16_t* expression) {
    vornelia::Vorn engine;
    return engine.GetSetInfo(QStringLiteral("変数"), U(expression)).toString();
}

void SettleWindows() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

std::unique_ptr<QWidget> ShownWindow(const QString& title) {
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(title);
    window->resize(120, 80);
    window->show();
    return window;
}

TEST(DesktopFunctionsGui, PasteReadsTheClipboardText) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(U(u"一行目\n二行目"));
    // Values keep their line breaks as CR LF whatever the clipboard holds.
    EXPECT_EQ(Evaluate(u"貼り付け"), U(u"一行目\r\n二行目"));
    clipboard->setText(U(u"「写し」"));
    EXPECT_EQ(Evaluate(u"貼り付け"), U(u"「写し」"));
    // Data that is not text reads as nothing.
    auto* picture = new QMimeData;
    picture->setData(QStringLiteral("image/png"), QByteArray("\x89PNG", 4));
    clipboard->setMimeData(picture);
    EXPECT_EQ(Evaluate(u"貼り付け"), QString());
    clipboard->clear();
    EXPECT_EQ(Evaluate(u"貼り付け"), QString());
}

TEST(DesktopFunctionsGui, ScreenAndCursorInPixels) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    ASSERT_GT(screen.width(), 0);
    EXPECT_EQ(Evaluate(u"画面の幅"), QString::number(screen.width()));
    EXPECT_EQ(Evaluate(u"画面の高さ"), QString::number(screen.height()));
    for (const QPoint& point : {QPoint(123, 45), QPoint(0, 0), QPoint(7, 301)}) {
        QCursor::setPos(point);
        EXPECT_EQ(Evaluate(u"画面のマウスの横"), QString::number(QCursor::pos().x()));
        EXPECT_EQ(Evaluate(u"画面のマウスの縦"), QString::number(QCursor::pos().y()));
        EXPECT_EQ(QCursor::pos(), point);
    }
}

TEST(DesktopFunctionsGui, FontListIsTheScreensFamiliesOnceAndSorted) {
    const QStringList listed = Evaluate(u"フォント一覧").split(u',');
    const QStringList families = QFontDatabase::families();
    ASSERT_FALSE(families.isEmpty());
    for (const QString& family : families)
        if (!family.startsWith(u'@')) {
            EXPECT_TRUE(listed.contains(family)) << family.toStdString();
        }
    for (qsizetype i = 0; i < listed.size(); ++i) {
        EXPECT_FALSE(listed[i].startsWith(u'@'));
        EXPECT_TRUE(families.contains(listed[i])) << listed[i].toStdString();
        if (i > 0) {
            EXPECT_LT(listed[i - 1], listed[i]);
        }
    }
}

TEST(DesktopFunctionsGui, RunningProgramsListsOurVisibleWindowsWithoutOwner) {
    const auto first = ShownWindow(U(u"一つ目、窓"));
    const auto second = ShownWindow(U(u"二つ目"));
    const auto untitled = ShownWindow(QString());
    auto hidden = std::make_unique<QWidget>();
    hidden->setWindowTitle(U(u"隠れた窓"));
    hidden->show();
    hidden->hide();
    // A dialog opened over a window is owned by it.
    QDialog owned(second.get());
    owned.setWindowTitle(U(u"持ち主のある窓"));
    owned.show();
    SettleWindows();
    second->activateWindow();
    SettleWindows();

    const QString list = Evaluate(u"起動中プログラム一覧");
    EXPECT_TRUE(list.endsWith(u','));
    const QStringList titles = list.left(list.size() - 1).split(u',');
    EXPECT_EQ(titles.size(), 2) << list.toStdString();
    EXPECT_TRUE(titles.contains(U(u"一つ目{//}窓"))) << list.toStdString();
    EXPECT_TRUE(titles.contains(U(u"二つ目"))) << list.toStdString();
    second->close();
    SettleWindows();
    EXPECT_EQ(Evaluate(u"起動中プログラム一覧"), U(u"一つ目{//}窓,"));
}

TEST(DesktopFunctionsGui, ActiveWindowNameFollowsTheActiveWindow) {
    const auto first = ShownWindow(U(u"前の窓"));
    const auto second = ShownWindow(U(u"後ろの窓"));
    SettleWindows();
    for (QWidget* window : {first.get(), second.get(), first.get()}) {
        window->activateWindow();
        SettleWindows();
        ASSERT_EQ(QGuiApplication::focusWindow(), window->windowHandle());
        EXPECT_EQ(Evaluate(u"アクティブウィンドウの名前"), window->windowTitle());
        // The active window comes first in the list, as the front window does.
        EXPECT_TRUE(Evaluate(u"起動中プログラム一覧").startsWith(window->windowTitle() + u','));
    }
    // A dialog over the second window is the active one; its owner comes first.
    QDialog dialog(second.get());
    dialog.setWindowTitle(U(u"確認"));
    dialog.show();
    dialog.activateWindow();
    SettleWindows();
    ASSERT_EQ(QGuiApplication::focusWindow(), dialog.windowHandle());
    EXPECT_EQ(Evaluate(u"アクティブウィンドウの名前"), U(u"確認"));
    EXPECT_EQ(Evaluate(u"起動中プログラム一覧"), U(u"後ろの窓,前の窓,"));
    dialog.close();
    first->close();
    second->close();
    SettleWindows();
    EXPECT_EQ(Evaluate(u"アクティブウィンドウの名前"), QString());
}

}  // namespace
}  // namespace vorn
