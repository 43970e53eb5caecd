#include "platform/qt/qt_desktop.h"

#include <QClipboard>
#include <QCursor>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <algorithm>

namespace vorn {

namespace {

bool HaveGuiApplication() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// Windows without a title bar of their own (menus, tool tips) belong to the window
// they were opened from.
QWindow* OwningWindow(QWindow* window) {
    while (window != nullptr && window->transientParent() != nullptr &&
           (window->type() == Qt::Popup || window->type() == Qt::ToolTip))
        window = window->transientParent();
    return window;
}

QWindow* ActiveWindow() {
    return OwningWindow(QGuiApplication::focusWindow());
}

// The window without an owner that the active window belongs to: it lies in front of
// the other windows without an owner.
QWindow* FrontWindow() {
    QWindow* window = ActiveWindow();
    while (window != nullptr && window->transientParent() != nullptr)
        window = window->transientParent();
    return window;
}

}  // namespace

QString QtDesktop::ClipboardText() {
    if (!HaveGuiApplication()) return QString();
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard != nullptr ? WithWindowsLineBreaks(clipboard->text()) : QString();
}

QSize QtDesktop::ScreenSize() {
    if (!HaveGuiApplication()) return QSize(0, 0);
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry().size() : QSize(0, 0);
}

QPoint QtDesktop::CursorPosition() {
    if (!HaveGuiApplication() || QGuiApplication::primaryScreen() == nullptr) return QPoint(0, 0);
    return QCursor::pos();
}

QStringList QtDesktop::FontFamilies() {
    if (!HaveGuiApplication()) return {};
    return QFontDatabase::families();
}

QStringList QtDesktop::TopLevelWindowTitles() {
    if (!HaveGuiApplication()) return {};
    // The list is in the order the windows were made; the newest usually lies in front.
    QWindowList windows = QGuiApplication::topLevelWindows();
    std::reverse(windows.begin(), windows.end());
    const auto front = std::find(windows.begin(), windows.end(), FrontWindow());
    if (front != windows.end()) std::rotate(windows.begin(), front, front + 1);
    QStringList titles;
    for (const QWindow* window : windows)
        if (window->isVisible() && window->transientParent() == nullptr)
            titles.append(window->title());
    return titles;
}

QString QtDesktop::ActiveWindowTitle() {
    if (!HaveGuiApplication()) return QString();
    const QWindow* window = ActiveWindow();
    return window != nullptr ? window->title() : QString();
}

QtDesktop& TheQtDesktop() {
    static QtDesktop desktop;
    return desktop;
}

}  // namespace vorn
