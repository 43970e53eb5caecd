#pragma once
// The desktop seam: the clipboard, the screen, the mouse cursor, the fonts and this
// process's top-level windows. The functions that read them stay free of the widget
// toolkit; the Qt backend (platform/qt/qt_desktop) registers itself in programs that
// link the widget side. Without a registered backend, or while the process has no GUI
// application, every answer is the one of a desktop with nothing on it.

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

namespace vorn {

class Desktop {
  public:
    virtual ~Desktop() = default;
    // The clipboard's text, line breaks as CR LF; empty when it holds no text.
    virtual QString ClipboardText() = 0;
    // The primary screen's size in pixels; empty without a screen.
    virtual QSize ScreenSize() = 0;
    // The mouse cursor's position on the screen in pixels, read now.
    virtual QPoint CursorPosition() = 0;
    // The font families the screen offers, in any order, possibly with repeats.
    virtual QStringList FontFamilies() = 0;
    // The titles of this process's visible top-level windows without an owner: first
    // the one the active window is or belongs to, then the others newest first (the
    // front-to-back order windows usually have), empty titles included.
    virtual QStringList TopLevelWindowTitles() = 0;
    // The title of this process's active window; empty when none of its windows is.
    virtual QString ActiveWindowTitle() = 0;
};

// The registered backend, or the empty desktop.
Desktop& CurrentDesktop();
// Registers the backend; nullptr goes back to the empty desktop. Not owned.
void SetDesktop(Desktop* desktop);

// CR LF for every line break of a text that came from outside (LF or CR alone).
QString WithWindowsLineBreaks(const QString& text);

}  // namespace vorn
