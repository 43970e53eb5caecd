// One-line and multi-line text boxes: the widgets, their property table, the swap of
// a multi-line box for its wrapping twin, and their events.

#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QValidator>
#include <limits>
#include <utility>

#include "core/number_text.h"
#include "gui/object_kinds.h"
#include "gui/object_model.h"
#include "gui/property_table.h"
#include "gui/standard_controls.h"
#include "gui/vorn_window.h"

namespace vorn {

namespace {

// Set while the program itself changes the text: the length limit holds only for
// what the user types, as it always has.
constexpr char kProgrammatic[] = "vornelia-programmatic";
// These settings have no place in Qt's widgets, so they are dynamic properties on the widget. One
// that was never set reads as 0 or an empty text: no limit, no password character, mode 普通.
constexpr char kLengthLimit[] = "vornelia-limit";
constexpr char kPasswordCharacter[] = "vornelia-password";
constexpr char kImeMode[] = "vornelia-ime";

int LengthLimit(const QObject& object);

// The limit of a one-line box refuses typing that would pass it. Qt's own limit would cut
// a longer text the program wrote, or one already there when the limit is set; this
// one lets such a text be, and only refuses typing that makes it longer still.
class LengthLimitValidator : public QValidator {
  public:
    // The line owns the validator as its QObject parent. textChanged comes for the program's
    // writes as well as for typing, so accepted_ is the length of the text now in the box.
    explicit LengthLimitValidator(QLineEdit& line) : QValidator(&line), line_(line) {
        connect(&line, &QLineEdit::textChanged, this,
                [this](const QString& text) { accepted_ = text.size(); });
    }

    // Refuses an input only when it is both over the limit and longer than the text in the box.
    // With limit 5 and 8 characters written by the program, deleting to 7 passes, since 7 is not
    // above 8, while typing a ninth is Invalid. A limit of 0 means none.
    State validate(QString& input, int&) const override {
        const int limit = LengthLimit(line_);
        if (limit <= 0 || line_.property(kProgrammatic).toBool()) return Acceptable;
        return input.size() > limit && input.size() > accepted_ ? Invalid : Acceptable;
    }

  private:
    QLineEdit& line_;
    qsizetype accepted_ = 0;
};

QObject* MakeArea(QWidget* parent, bool wrapping) {
    auto* area = new QPlainTextEdit(parent);
    area->setMinimumSize(0, 0);
    area->setAcceptDrops(true);
    area->setLineWrapMode(wrapping ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    area->setHorizontalScrollBarPolicy(wrapping ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setTabChangesFocus(true);
    return area;
}

// The widget side of a text box, whichever of the two widgets it is. Positions here
// are the widget's ("\n" one character); the table converts.
class TextAccess {
  public:
    explicit TextAccess(QObject& object)
        : line_(qobject_cast<QLineEdit*>(&object)), area_(qobject_cast<QPlainTextEdit*>(&object)) {}

    // Both pointers are null when the object is neither widget. text(), setText(), insert() and
    // undo() then have nothing to work on, so functions that take any object ask this first.
    bool valid() const { return line_ || area_; }
    QWidget* widget() const {
        return line_ ? static_cast<QWidget*>(line_) : static_cast<QWidget*>(area_);
    }

    QString text() const { return line_ ? line_->text() : area_->toPlainText(); }

    void setText(const QString& text) {
        // Without the guard the validator or EnforceLimit would hold the program's text to the
        // user's limit.
        const Programmatic guard(widget());
        if (line_)
            line_->setText(text);
        else
            area_->setPlainText(text);
    }

    int selectionStart() const {
        // QLineEdit gives -1 as the start when nothing is selected, so the caret position stands
        // in; a QTextCursor without a selection already has its start at the caret.
        if (line_)
            return line_->hasSelectedText() ? line_->selectionStart() : line_->cursorPosition();
        return area_->textCursor().selectionStart();
    }

    int selectionLength() const {
        if (line_) return static_cast<int>(line_->selectedText().size());
        const QTextCursor cursor = area_->textCursor();
        return cursor.selectionEnd() - cursor.selectionStart();
    }

    void select(int start, int length) {
        const int size = static_cast<int>(text().size());
        // The start is clamped first, so size - start can't be negative. In a text of 10, start 8
        // and length 5 become start 8 and length 2.
        start = std::clamp(start, 0, size);
        length = std::clamp(length, 0, size - start);
        if (line_) {
            if (length == 0)
                line_->setCursorPosition(start);
            else
                line_->setSelection(start, length);
            return;
        }
        QTextCursor cursor = area_->textCursor();
        cursor.setPosition(start);
        cursor.setPosition(start + length, QTextCursor::KeepAnchor);
        area_->setTextCursor(cursor);
    }

    void insert(const QString& text) {
        const Programmatic guard(widget());
        if (line_)
            line_->insert(text);
        else
            area_->insertPlainText(text);
    }

    QString selectedText() const {
        if (line_) return line_->selectedText();
        // The document's own paragraph separators are line breaks to scripts.
        QString selected = area_->textCursor().selectedText();
        selected.replace(QChar::ParagraphSeparator, u'\n');
        return selected;
    }

    bool readOnly() const { return line_ ? line_->isReadOnly() : area_->isReadOnly(); }
    void setReadOnly(bool locked) {
        if (line_)
            line_->setReadOnly(locked);
        else
            area_->setReadOnly(locked);
    }

    void undo() {
        if (line_)
            line_->undo();
        else
            area_->undo();
    }

    bool wrapping() const { return area_ && area_->lineWrapMode() != QPlainTextEdit::NoWrap; }
    QPlainTextEdit* area() const { return area_; }

  private:
    // Marks the widget for as long as one change lasts. The change signals textChanged at once,
    // and the event procedure that runs from it may delete the widget, hence the QPointer and the
    // test before the property is cleared.
    class Programmatic {
      public:
        explicit Programmatic(QWidget* widget) : widget_(widget) {
            widget_->setProperty(kProgrammatic, true);
        }
        ~Programmatic() {
            if (widget_) widget_->setProperty(kProgrammatic, false);
        }
        Programmatic(const Programmatic&) = delete;
        Programmatic& operator=(const Programmatic&) = delete;

      private:
        QPointer<QWidget> widget_;
    };

    QLineEdit* line_;
    QPlainTextEdit* area_;
};

// ---- Positions: the value's (CR LF two characters) and the widget's ------------------

int ValuePosition(const QString& widgetText, int widgetPosition) {
    // Each line break before the position adds one: in "ab\ncd", widget position 3, the start of
    // the second line, is value position 4.
    const int end = std::clamp(widgetPosition, 0, static_cast<int>(widgetText.size()));
    return end + static_cast<int>(QStringView(widgetText).left(end).count(u'\n'));
}

int WidgetPosition(const QString& widgetText, int64_t valuePosition) {
    int64_t counted = 0;
    for (int i = 0; i < widgetText.size(); ++i) {
        // Stops at the first widget position that reaches the value position, so one between CR
        // and LF moves on past the break: in "ab\ncd" both 3 and 4 give 3. A position beyond the
        // text ends at its end.
        if (counted >= valuePosition) return i;
        counted += widgetText[i] == u'\n' ? 2 : 1;
    }
    return static_cast<int>(widgetText.size());
}

// A 32-bit position as written, negative ones at the start.
int64_t Position32(const PropertyContext& c) {
    const double x = c.value->number;
    if (x <= 0) return 0;
    return x > 2147483647.0 ? 2147483647 : static_cast<int64_t>(x);
}

// ---- Reads and writes -------------------------------------------------------------

QString SelectedText(PropertyContext& c) {
    return ValueText(TextAccess(c.object).selectedText());
}

void ReplaceSelection(PropertyContext& c) {
    TextAccess(c.object).insert(WidgetText(c.text()));
}

QString SelectionStart(PropertyContext& c) {
    const TextAccess text(c.object);
    return Number(ValuePosition(text.text(), text.selectionStart()));
}

void SetSelectionStart(PropertyContext& c) {
    TextAccess text(c.object);
    // The length of 0 drops any selection, so a script has to write 選択スタート first and 選択長さ after
    // it.
    text.select(WidgetPosition(text.text(), Position32(c)), 0);
}

QString SelectionLength(PropertyContext& c) {
    const TextAccess text(c.object);
    const QString widgetText = text.text();
    const int start = text.selectionStart();
    const int end = start + text.selectionLength();
    // Both ends are converted before subtracting, so breaks inside the selection count as two: in
    // "ab\ncd" widget positions 1 to 4 become 1 and 5, a length of 4.
    return Number(ValuePosition(widgetText, end) - ValuePosition(widgetText, start));
}

void SetSelectionLength(PropertyContext& c) {
    TextAccess text(c.object);
    const QString widgetText = text.text();
    const int start = text.selectionStart();
    // The sum is taken in 64 bits because a start added to the longest length, 2147483647, passes
    // the range of int. WidgetPosition then stops at the end of the text.
    const int64_t valueEnd = ValuePosition(widgetText, start) + Position32(c);
    text.select(start, WidgetPosition(widgetText, valueEnd) - start);
}

// The caret's line: the line breaks before it, plus one.
QString CaretLine(PropertyContext& c) {
    const TextAccess text(c.object);
    const QString widgetText = text.text();
    // With a selection this is the line where it starts, wherever the caret itself stands.
    const int caret = std::clamp(text.selectionStart(), 0, static_cast<int>(widgetText.size()));
    return Number(static_cast<int>(QStringView(widgetText).left(caret).count(u'\n')) + 1);
}

// The caret's column, from 1: a is the caret in value characters and p the 1-based
// place of the last CR LF lying within the first a + 1 characters.
QString CaretColumn(PropertyContext& c) {
    const TextAccess text(c.object);
    const QString value = ValueText(text.text());
    const int a = ValuePosition(text.text(), text.selectionStart());
    // Worked through on "ab\ncd" with the caret between c and d: a is 5, the head is the whole
    // "ab\r\ncd", found is 2, and 5 - 3 gives column 2. At the end of the first line a is 2, the
    // head "ab\r" holds no whole break, and the column is 3.
    const QStringView head = QStringView(value).left(a + 1);
    const qsizetype found = head.lastIndexOf(u"\r\n");
    if (found < 0) return Number(a + 1);
    return Number(a - static_cast<int>(found + 1));
}

int LengthLimit(const QObject& object) {
    return object.property(kLengthLimit).toInt();
}

void SetLengthLimit(PropertyContext& c) {
    // The limit is only stored here: text already in the box stays, and LengthLimitValidator or
    // EnforceLimit reads it at the next edit. Zero and negative numbers mean no limit, and too
    // large ones are held at the int maximum before the cast.
    const int limit = c.value->number <= 0              ? 0
                      : c.value->number >= 2147483647.0 ? std::numeric_limits<int>::max()
                                                        : static_cast<int>(c.value->number);
    c.object.setProperty(kLengthLimit, limit);
}

QString PasswordCharacter(PropertyContext& c) {
    return c.object.property(kPasswordCharacter).toString();
}

void SetPasswordCharacter(PropertyContext& c) {
    // Only the first character is kept, to be read back. On a one-line box its presence turns on
    // Password echo, which draws the mask of Qt's style and not this character; an empty text
    // shows the typing again.
    const QString character = c.text().left(1);
    c.object.setProperty(kPasswordCharacter, character);
    // Multi-line boxes show their text whatever the character is.
    if (auto* line = qobject_cast<QLineEdit*>(&c.object))
        line->setEchoMode(character.isEmpty() ? QLineEdit::Normal : QLineEdit::Password);
}

// The input-method modes by name, in the order of their numbers.
constexpr const char16_t* kImeModes[] = {u"普通",         u"オン",     u"オフ",
                                         u"無効",         u"ひらがな", u"カタカナ",
                                         u"半角カタカナ", u"英数字",   u"半角英数字"};
// The index of 無効 in kImeModes; the two have to change together.
constexpr int kImeDisabled = 3;

QString ImeModeName(int mode) {
    if (mode >= 0 && mode < static_cast<int>(std::size(kImeModes)))
        return QString::fromUtf16(kImeModes[mode]);
    return Number(mode);
}

// Each mode is stored for reading back, but only 無効 changes the widget, by turning its input
// method off; the others all leave it on.
void ApplyImeMode(QObject& object, int mode) {
    object.setProperty(kImeMode, mode);
    if (auto* widget = qobject_cast<QWidget*>(&object))
        widget->setAttribute(Qt::WA_InputMethodEnabled, mode != kImeDisabled);
}

void SetImeMode(PropertyContext& c) {
    for (int i = 0; i < static_cast<int>(std::size(kImeModes)); ++i)
        if (c.text() == QStringView(kImeModes[i])) return ApplyImeMode(c.object, i);
    ApplyImeMode(c.object, static_cast<int>(ToNumber(c.text())));
}

// ---- The wrapping twin -----------------------------------------------------------

// The twin takes the place, the look and the text of the box it replaces; its other
// settings start afresh, as a newly loaded element's do.
void CopyToTwin(QPlainTextEdit& from, QPlainTextEdit& to) {
    to.setFont(from.font());
    to.setGeometry(from.geometry());
    to.setPalette(from.palette());
    to.setAutoFillBackground(from.autoFillBackground());
    to.setPlainText(from.toPlainText());
    // Of the settings in the property table only this one crosses over. The length limit, the lock
    // and the password character are not copied, so a script that changes 折り返し has to set them
    // again after it.
    ApplyImeMode(to, from.property(kImeMode).toInt());
    to.moveCursor(QTextCursor::Start);
}

void SwapForTwin(PropertyContext& c) {
    auto* old = qobject_cast<QPlainTextEdit*>(&c.object);
    ObjectData* data = c.data();
    // A one-line box has no twin, so writing 折り返し leaves it as it is. On a multi-line box a new
    // widget is made even when the wrapping stays the same, and only the number 1 asks for
    // wrapping.
    if (!old || !data || !data->window) return;
    const bool wrapping = c.value->number == 1;
    auto* twin = static_cast<QPlainTextEdit*>(MakeArea(old->parentWidget(), wrapping));
    // The same kind and number go into the twin's data because RunEvent builds the names of event
    // procedures from them.
    auto* twinData = new ObjectData(twin, data->kind, data->number, data->window);
    if (ObjectSettings* settings = c.settings()) {
        twinData->foreColor = settings->foreColor;
        twinData->backColor = settings->backColor;
    }
    {
        const QSignalBlocker quiet(twin);
        CopyToTwin(*old, *twin);
    }
    // Watching starts after the copy, so filling the twin runs no が変化 procedure.
    data->window->WatchControl(twin);
    old->hide();
    twin->show();
    c.model.Replace(old, twin);
    c.rt().LastObject = twin;
}

const PropertyEntry kTextProperties[] = {
    {u"隠し文字", PasswordCharacter, SetPasswordCharacter},
    {u"選択", SelectedText, ReplaceSelection},
    {u"選択スタート", SelectionStart, SetSelectionStart},
    {u"選択長さ", SelectionLength, SetSelectionLength},
    {u"行数", CaretLine, nullptr},
    {u"桁数", CaretColumn, nullptr},
    {u"制限文字数", [](PropertyContext& c) { return Number(LengthLimit(c.object)); },
     SetLengthLimit},
    {u"入力ロック", [](PropertyContext& c) { return Flag(TextAccess(c.object).readOnly()); },
     [](PropertyContext& c) { TextAccess(c.object).setReadOnly(c.value->number != 0); }},
    {u"ＩＭＥの状態",
     [](PropertyContext& c) { return ImeModeName(c.object.property(kImeMode).toInt()); },
     SetImeMode},
    {u"折り返し", [](PropertyContext& c) { return Flag(TextAccess(c.object).wrapping()); },
     SwapForTwin},
};

// What the user types beyond the limit of a multi-line box is taken back out.
void EnforceLimit(QPlainTextEdit& area, int position, int added) {
    const int limit = LengthLimit(area);
    if (limit <= 0 || added <= 0 || area.property(kProgrammatic).toBool()) return;
    const QString widgetText = area.toPlainText();
    // The count is in value characters, so a typed line break weighs two.
    const int excess = ValuePosition(widgetText, static_cast<int>(widgetText.size())) - limit;
    if (excess <= 0) return;
    QTextCursor cursor(area.document());
    const int end = position + added;
    // Takes the excess from the end of what was just inserted and never from older text. With
    // limit 5, "xyz" pasted after "ab" in "abcd" gives "abxyzcd": excess 2, end 5, and 3 to 5
    // goes, leaving "abxcd". When the program's own text is already over the limit, max() keeps
    // the cut from reaching before the insertion.
    cursor.setPosition(std::max(position, end - excess));
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    // The document's signals are held during the removal, so it doesn't report a change of its
    // own.
    const QSignalBlocker quiet(area.document());
    cursor.removeSelectedText();
}

// The mouse and focus events a text box's widget does not signal: a click, a
// double click, and (one-line boxes) the focus coming and going.
class TextEvents : public QObject {
  public:
    TextEvents(VornWindow& window, QObject* control)
        : QObject(control), window_(&window), control_(control) {}

    // Serves both the box and, for a multi-line one, its viewport, so events are reported for
    // control_ and not for the object passed in. It returns false throughout, and the widget still
    // gets each event.
    bool eventFilter(QObject*, QEvent* event) override {
        const ObjectData* data = DataOf(control_);
        VornWindow* window = LiveWindow(window_);
        if (!window || !control_ || !data || data->deleted) return false;
        const QString phrase = PhraseOf(*event, data->kind->id == KindId::Text);
        if (!phrase.isEmpty())
            window->RunEvent(QString::fromUtf16(data->kind->name), data->number, phrase, control_);
        return false;
    }

  private:
    QString PhraseOf(const QEvent& event, bool oneLine) {
        switch (event.type()) {
            case QEvent::MouseButtonRelease:
                if (static_cast<const QMouseEvent&>(event).button() != Qt::LeftButton)
                    return QString();
                // The release that ends a double click is no second click.
                if (std::exchange(doubleClicked_, false)) return QString();
                return QStringLiteral("をクリック");
            case QEvent::MouseButtonDblClick:
                doubleClicked_ = true;
                return QStringLiteral("をダブルクリック");
            case QEvent::FocusIn:
                return oneLine ? QStringLiteral("をアクティブ") : QString();
            case QEvent::FocusOut:
                return oneLine ? QStringLiteral("を離れる") : QString();
            default:
                return QString();
        }
    }

    QPointer<QObject> window_;
    QPointer<QObject> control_;
    bool doubleClicked_ = false;
};

}  // namespace

QObject* MakeTextBox(QWidget* parent) {
    auto* line = new QLineEdit(parent);
    line->setMinimumSize(0, 0);
    line->setAcceptDrops(true);
    // Qt's own limit (32767 by default) is off: LengthLimitValidator keeps the program's.
    line->setMaxLength(std::numeric_limits<int>::max());
    line->setValidator(new LengthLimitValidator(*line));
    return line;
}

QObject* MakeTextArea(QWidget* parent) {
    return MakeArea(parent, false);
}

PropertyTable TextProperties() {
    return kTextProperties;
}

bool IsTextBox(const QObject* object) {
    return qobject_cast<const QLineEdit*>(object) || qobject_cast<const QPlainTextEdit*>(object);
}

void InsertIntoText(QObject& textBox, const QString& value) {
    TextAccess text(textBox);
    if (text.valid()) text.insert(WidgetText(value));
}

bool UndoText(QObject& textBox) {
    TextAccess text(textBox);
    if (!text.valid()) return false;
    text.undo();
    return true;
}

std::optional<QString> TextBoxText(QWidget& widget) {
    const TextAccess text(widget);
    if (!text.valid()) return std::nullopt;
    return ValueText(text.text());
}

bool SetTextBoxText(QWidget& widget, const QString& value) {
    TextAccess text(widget);
    if (!text.valid()) return false;
    // The write raises textChanged as typing does, so が変化 runs for it too.
    text.setText(WidgetText(value));
    return true;
}

void WatchTextControl(VornWindow& window, QObject* control) {
    const ObjectData* data = DataOf(control);
    if (!data) return;
    // The handler keeps copies of the kind and number, and looks the data up again on each change
    // because the object may be marked deleted by then.
    const QString kind = QString::fromUtf16(data->kind->name);
    const int16_t number = data->number;
    const QPointer<QObject> guard(control);
    const QPointer<QObject> windowGuard(&window);
    auto changed = [windowGuard, kind, number, guard] {
        const ObjectData* current = DataOf(guard);
        VornWindow* live = LiveWindow(windowGuard);
        if (live && guard && current && !current->deleted)
            live->RunEvent(kind, number, QStringLiteral("が変化"), guard);
    };
    auto* events = new TextEvents(window, control);
    control->installEventFilter(events);
    if (auto* line = qobject_cast<QLineEdit*>(control)) {
        QObject::connect(line, &QLineEdit::textChanged, &window, changed);
        return;
    }
    auto* area = qobject_cast<QPlainTextEdit*>(control);
    if (!area) return;
    area->viewport()->installEventFilter(events);
    QObject::connect(area, &QPlainTextEdit::textChanged, &window, changed);
    const QPointer<QPlainTextEdit> areaGuard(area);
    // contentsChange tells where the insertion is and how long, which textChanged does not;
    // EnforceLimit needs both.
    QObject::connect(area->document(), &QTextDocument::contentsChange, &window,
                     [areaGuard](int position, int, int added) {
                         if (areaGuard) EnforceLimit(*areaGuard, position, added);
                     });
}

}  // namespace vorn
