/*
 * Gives callers one process-wide desktop, chosen at each call from a single unowned pointer, and
 * rewrites line breaks to CR LF in one pass over a text.
 */
#include "platform/desktop.h"

namespace vorn {

namespace {

class EmptyDesktop final : public Desktop {
  public:
    QString ClipboardText() override { return QString(); }
    QSize ScreenSize() override { return QSize(0, 0); }
    QPoint CursorPosition() override { return QPoint(0, 0); }
    QStringList FontFamilies() override { return {}; }
    QStringList TopLevelWindowTitles() override { return {}; }
    QString ActiveWindowTitle() override { return QString(); }
};

// A plain pointer, constant-initialised, so a backend registered while other static
// objects are made is never overwritten by this file's own initialisation.
Desktop* registered = nullptr;

}  // namespace

Desktop& CurrentDesktop() {
    static EmptyDesktop empty;
    return registered != nullptr ? *registered : empty;
}

// The backend must outlive its registration, and a reference taken from CurrentDesktop earlier
// still points at the previous one.
void SetDesktop(Desktop* desktop) {
    registered = desktop;
}

QString WithWindowsLineBreaks(const QString& text) {
    if (!text.contains(u'\n') && !text.contains(u'\r')) return text;
    QString result;
    result.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            result += QStringLiteral("\r\n");
            // Skips the LF of a pair already written, so CR LF stays one break, while LF CR
            // becomes two.
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else if (c == u'\n') {
            result += QStringLiteral("\r\n");
        } else {
            result += c;
        }
    }
    return result;
}

}  // namespace vorn
