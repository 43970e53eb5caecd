/*
 * Reads and writes the named properties of windows, controls and timers, and passes on those of
 * drives, late-bound objects and subjects such as media or the host. ReadByKind and WriteByKind
 * let Resolve pick a PropertyEntry from the tables, wrap model, object and value in a
 * PropertyContext, and call the entry's function. What a widget cannot give back exactly, such as
 * a file name, a dock number or a written colour, is kept in the object's settings beside the
 * widget. Each property therefore has to keep those two in step. Names without an entry either
 * fail back to the caller or report error 102 on the spot, depending on the object's kind.
 */
#include "gui/properties.h"

#include "gui/property_table.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QCursor>
#include <QElapsedTimer>
#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "core/dictionaries.h"
#include "core/errors.h"
#include "core/number_text.h"
#include "core/runtime.h"
#include "core/text_helpers.h"
#include "core/width.h"
#include "gui/drive_object.h"
#include "gui/object_data.h"
#include "gui/object_kinds.h"
#include "gui/object_model.h"
#include "gui/pictures.h"
#include "gui/simple_controls.h"
#include "gui/standard_controls.h"
#include "gui/vorn_window.h"
#include "language/sentence.h"
#include "language/table_values.h"
#include "language/values.h"
#include "run/host.h"

namespace vorn {

// A linear search by exact text, so with two rows of one name the first wins. The result points
// into the table itself, which must outlive it; null means the table has no such name.
const PropertyEntry* EntryOf(PropertyTable table, const QString& name) {
    for (const PropertyEntry& entry : table)
        if (name == QStringView(entry.name)) return &entry;
    return nullptr;
}

QString Number(int value) {
    return QString::number(value);
}

QString Flag(bool value) {
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// Joins the numbers with a full-width comma, so a control at x 10 and y 20 reads as 10，20.
QString Pair(int a, int b) {
    return Number(a) + QStringLiteral("，") + Number(b);
}

// Brings a number into 16 bits by clamping, not wrapping: 40000 becomes 32767 and -40000 becomes
// -32768. Inside the range the fraction is cut toward zero, so 12.9 gives 12 and -12.9 gives -12.
int16_t Int16Of(double value) {
    if (value > 32767) return 32767;
    if (value < -32768) return -32768;
    return static_cast<int16_t>(value);
}

// Evaluates the first two argument pieces of the raw text, each one as an expression of its own.
// With fewer than two pieces it returns false and leaves a and b untouched; pieces after the
// second are ignored.
bool PairOf(Runtime& rt, const QString& raw, int& a, int& b) {
    const QStringList pieces = SplitArgumentPieces(raw);
    if (pieces.size() < 2) return false;
    a = Int16Of(ToNumber(ValueOf(rt, pieces[0])));
    b = Int16Of(ToNumber(ValueOf(rt, pieces[1])));
    return true;
}

// Turns the CR LF line ends of script text into the single LF that Qt widgets use. ValueText is
// the way back.
QString WidgetText(const QString& text) {
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return lines;
}

// Expects text with plain LF line ends, as widgets hold it. Every LF gets a CR in front, so text
// that already had CR LF would come out with two CRs.
QString ValueText(const QString& text) {
    QString lines = text;
    lines.replace(u'\n', QStringLiteral("\r\n"));
    return lines;
}

// Compares both forms of the value because the word may arrive as the result of an expression
// (text) or stand bare in the statement (raw). Callers ask this before they use the value as a
// number.
bool IsCentre(const PropertyContext& c) {
    return c.value->text == QStringLiteral("中央") || c.value->raw == QStringLiteral("中央");
}

namespace {

// The parent's size without any window frame, which is the area child positions are measured in. A
// widget without a parent yields an invalid size.
QSize InnerSizeOfContainer(QWidget& widget) {
    QWidget* parent = widget.parentWidget();
    return parent ? parent->size() : QSize();
}

// The reading side of SetCaption, with the same split into windows, buttons and simple controls. A
// widget of none of these gives an empty text.
QString CaptionOf(QWidget& widget) {
    if (auto* window = qobject_cast<VornWindow*>(&widget)) return window->windowTitle();
    if (auto* button = qobject_cast<QAbstractButton*>(&widget)) return ValueText(button->text());
    return SimpleCaption(widget).value_or(QString());
}

// ---- Colours -----------------------------------------------------------------------

// Text boxes and lists paint their text and field in the roles of edited text.
bool HoldsText(QWidget& widget) {
    return IsTextBox(&widget) || IsItemList(&widget);
}

// Qt paints buttons, edited text and plain widgets from different palette roles, so a colour has
// to go into the role the widget really paints with. BackRole makes the same split for the
// background, and reading and writing both go through the pair.
QPalette::ColorRole ForeRole(QWidget& widget) {
    if (HoldsText(widget)) return QPalette::Text;
    return qobject_cast<QAbstractButton*>(&widget) ? QPalette::ButtonText : QPalette::WindowText;
}

QPalette::ColorRole BackRole(QWidget& widget) {
    if (HoldsText(widget)) return QPalette::Base;
    return qobject_cast<QAbstractButton*>(&widget) ? QPalette::Button : QPalette::Window;
}

// Changes one role in a copy of the widget's palette, which leaves its other colours alone. A
// child widget does not paint its own background by default in Qt, so a background colour would
// stay invisible without the auto fill; a text colour does not need it.
void SetColour(QWidget& widget, QPalette::ColorRole role, int32_t colour) {
    QPalette palette = widget.palette();
    palette.setColor(role, QColorOf(colour));
    widget.setPalette(palette);
    if (role == BackRole(widget)) widget.setAutoFillBackground(true);
}

// Maps the colour number used throughout this section to its slot: 0 text, 1 background, 2 fill, 3
// transparent. The number indexes the array unchecked, so callers must stay within 0 to 3. Null
// means the object has no settings to keep a colour in.
std::optional<int32_t>* StoredColour(PropertyContext& c, int which) {
    ObjectSettings* settings = c.settings();
    if (!settings) return nullptr;
    std::optional<int32_t>* slots[4] = {&settings->foreColor, &settings->backColor,
                                        &settings->fillColor, &settings->maskColor};
    return slots[which];
}

// A colour the script has set comes back from the settings. Otherwise 0 and 1 report what the
// widget's palette holds now, while 2 and 3, which have no palette role here, read as colour 0.
QString ReadColour(PropertyContext& c, int which) {
    std::optional<int32_t>* stored = StoredColour(c, which);
    if (stored && *stored) return ColorText(**stored);
    QWidget* widget = c.widget();
    if (!widget || which > 1) return ColorText(0);
    const QColor colour =
        widget->palette().color(which == 0 ? ForeRole(*widget) : BackRole(*widget));
    return ColorText(ColorRefOf(colour));
}

// The number is stored before QColorOf turns it into a real colour, so a later read returns what
// was written and not the palette's converted value. Fill and transparent colours are only stored
// here, as the palette has no place for them.
void WriteColour(PropertyContext& c, int which) {
    const int32_t colour = ColorValue(c.rt(), c.value->raw);
    if (std::optional<int32_t>* stored = StoredColour(c, which)) *stored = colour;
    QWidget* widget = c.widget();
    if (!widget) return;
    if (which == 0) SetColour(*widget, ForeRole(*widget), colour);
    if (which == 1) SetColour(*widget, BackRole(*widget), colour);
}

// ---- Cursors -----------------------------------------------------------------------

// The cursor numbers of the language, in the order of the cursor dictionary.
constexpr Qt::CursorShape kCursorShapes[] = {
    Qt::ArrowCursor,     Qt::ArrowCursor,   Qt::CrossCursor,     Qt::IBeamCursor,
    Qt::ArrowCursor,     Qt::SizeAllCursor, Qt::SizeBDiagCursor, Qt::SizeVerCursor,
    Qt::SizeFDiagCursor, Qt::SizeHorCursor, Qt::UpArrowCursor,   Qt::WaitCursor,
    Qt::ForbiddenCursor, Qt::BusyCursor,    Qt::WhatsThisCursor, Qt::SizeAllCursor,
};

}  // namespace

// The cursor number of a written value, loading a cursor file as number 99.
int CursorNumberOf(const QString& value, QCursor& cursor) {
    // Tries the readings in turn: a number other than 0 is taken as it is, then a name from the
    // cursor dictionary, then a file name. The length test keeps an unlisted text of up to three
    // characters from being opened as a file; it ends as cursor 0, the arrow, and so does the text
    // 0.
    const std::optional<double> number = ParseNumberText(value);
    int result = 0;
    if (number && *number != 0) {
        result = static_cast<int>(*number);
    } else if (const int32_t listed = LookupNumber(kCursorTable, value); listed >= 0 && !number) {
        result = listed;
    } else if (value.size() > 3) {
        // A file that cannot be read still makes it a custom cursor (number 99, which
        // reads back as the file name); it only shows as the arrow.
        bool ok = false;
        const QImage image = LoadPictureFile(value, &ok);
        cursor = ok ? QCursor(QPixmap::fromImage(image)) : QCursor(Qt::ArrowCursor);
        return 99;
    }
    // The shape is bounded separately from the result. Number 40, say, shows the arrow because the
    // table ends at 15, yet 40 is returned and reads back as 40.
    const int shape =
        result >= 0 && result < static_cast<int>(std::size(kCursorShapes)) ? result : 0;
    cursor = QCursor(kCursorShapes[shape]);
    return result;
}

namespace {

// Cursor 99 stands for a file, so it reads back as the stored file name; the others read as their
// number.
QString ReadCursor(PropertyContext& c) {
    ObjectSettings* data = c.settings();
    if (!data) return QStringLiteral("0");
    return data->cursor == 99 ? data->cursorFile : Number(data->cursor);
}

void WriteCursor(PropertyContext& c) {
    QWidget* widget = c.widget();
    ObjectSettings* data = c.settings();
    if (!widget || !data) return;
    // The text is kept for a dictionary name as well as for a file. That does no harm, because
    // ReadCursor looks at cursorFile only when the number is 99.
    if (!IsNumberText(c.text())) data->cursorFile = c.text();
    QCursor cursor;
    data->cursor = CursorNumberOf(c.text(), cursor);
    // Number 0 removes the widget's own cursor instead of setting an arrow, so the widget shows
    // its parent's cursor again.
    if (data->cursor == 0)
        widget->unsetCursor();
    else
        widget->setCursor(cursor);
}

// ---- Tab order -----------------------------------------------------------------------

// The focus goes through the objects of a window in the order of their indexes.
void ApplyTabOrder(QWidget& changed) {
    // Rebuilds the whole chain among the direct children of one parent, since a single changed
    // index can move any of them. Children without object data are left out.
    QWidget* parent = changed.parentWidget();
    if (!parent) return;
    std::vector<std::pair<int, QWidget*>> order;
    for (QWidget* sibling : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (const ObjectData* data = DataOf(sibling)) order.emplace_back(data->tabIndex, sibling);
    // The stable sort keeps siblings with equal indexes in the order the parent lists them, so
    // duplicates do not change places at random.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Links neighbours from front to back, which is how setTabOrder builds a chain: sorted objects
    // A, B, C need A to B first and then B to C.
    for (size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1].second, order[i].second);
}

// ---- Position and size -------------------------------------------------------------

// Half of an odd difference goes to the even neighbour, as the language's whole-number
// conversion does: 65 wide in 312 stands at 124, not 123.
int16_t HalfOf(int difference) {
    // Relies on the default rounding mode, where ties go to the even number. A difference of 247
    // is 123.5 and gives 124, and 245 is 122.5 and gives 122. The result is negative when the
    // object is larger than its container.
    return Int16Of(std::nearbyint(difference / 2.0));
}

// Starts from the present position and replaces only the chosen directions, so centring 縦 alone
// leaves x where it was.
void Centre(QWidget& widget, bool horizontal, bool vertical) {
    const QSize inner = InnerSizeOfContainer(widget);
    QPoint at = widget.pos();
    if (horizontal) at.setX(HalfOf(inner.width() - widget.width()));
    if (vertical) at.setY(HalfOf(inner.height() - widget.height()));
    widget.move(at);
}

// The centre word is tested first because it is no pair of numbers. A value that is neither leaves
// the object where it stands.
void WritePosition(PropertyContext& c) {
    QWidget* w = c.widget();
    if (!w) return;
    if (IsCentre(c)) return Centre(*w, true, true);
    int x = 0;
    int y = 0;
    if (PairOf(c.rt(), c.value->raw, x, y)) w->move(x, y);
}

void WriteSize(PropertyContext& c) {
    QWidget* w = c.widget();
    int width = 0;
    int height = 0;
    if (w && PairOf(c.rt(), c.value->raw, width, height)) w->resize(width, height);
}

void WriteTop(PropertyContext& c) {
    if (QWidget* w = c.widget()) {
        if (IsCentre(c)) return Centre(*w, false, true);
        w->move(w->x(), Int16Of(c.value->number));
    }
}

void WriteLeft(PropertyContext& c) {
    if (QWidget* w = c.widget()) {
        if (IsCentre(c)) return Centre(*w, true, false);
        w->move(Int16Of(c.value->number), w->y());
    }
}

// ---- Fonts -------------------------------------------------------------------------

template <typename Change>
void ChangeFont(PropertyContext& c, Change change) {
    // Works on a copy of the current font, so changing one attribute keeps the others. The copy
    // takes effect only through setFont.
    QWidget* w = c.widget();
    if (!w) return;
    QFont font = w->font();
    change(font);
    w->setFont(font);
}

// ---- The common table ----------------------------------------------------------------

// Text boxes and lists hold a text of their own; other controls show their caption.
QString ReadContent(PropertyContext& c) {
    // ControlText gives no value, as opposed to an empty text, for a control without a text of its
    // own. An empty text box therefore reads as empty and does not fall through to the caption.
    if (std::optional<QString> text = ControlText(*c.widget())) return *text;
    return CaptionOf(*c.widget());
}

void WriteContent(PropertyContext& c) {
    // SetControlText returns false when the control holds no text of its own, and the caption is
    // written instead. This mirrors the choice made in ReadContent.
    if (!SetControlText(*c.widget(), c.text())) SetCaption(*c.widget(), c.text());
}

// A number outside 0 to 4 has no name and reads as its digits. The list must keep the same order
// as the one in DockNumber, which turns the names back into these numbers.
QString DockName(int dock) {
    static const QString kNames[] = {QStringLiteral("なし"), QStringLiteral("上側"),
                                     QStringLiteral("下側"), QStringLiteral("左側"),
                                     QStringLiteral("右側")};
    return dock >= 0 && dock < 5 ? kNames[dock] : Number(dock);
}

// Accepts the name or the number: 左側 and 3 both store 3, which DockName then reads back as 左側.
int DockNumber(const PropertyContext& c) {
    static const QString kNames[] = {QStringLiteral("なし"), QStringLiteral("上側"),
                                     QStringLiteral("下側"), QStringLiteral("左側"),
                                     QStringLiteral("右側")};
    for (int i = 0; i < 5; ++i)
        if (c.value->text == kNames[i]) return i;
    return static_cast<int>(c.value->number);
}

// The entries use c.widget() without a null check because Resolve hands this table out only for
// windows and other widgets. A null reader or writer makes the property write-only or read-only.
// The empty name stands for the object itself and behaves like 内容. The three derived handles are
// plain offsets from HandleOf: for a handle of 1000, the two context numbers are 1001 and the
// image number is 1002.
const PropertyEntry kCommonProperties[] = {
    {u"位置", [](PropertyContext& c) { return Pair(c.widget()->x(), c.widget()->y()); },
     WritePosition},
    {u"大きさ", [](PropertyContext& c) { return Pair(c.widget()->width(), c.widget()->height()); },
     WriteSize},
    {u"縦", [](PropertyContext& c) { return Number(c.widget()->y()); }, WriteTop},
    {u"横", [](PropertyContext& c) { return Number(c.widget()->x()); }, WriteLeft},
    {u"幅", [](PropertyContext& c) { return Number(c.widget()->width()); },
     [](PropertyContext& c) {
         c.widget()->resize(Int16Of(c.value->number), c.widget()->height());
     }},
    {u"高さ", [](PropertyContext& c) { return Number(c.widget()->height()); },
     [](PropertyContext& c) { c.widget()->resize(c.widget()->width(), Int16Of(c.value->number)); }},
    {u"名前", [](PropertyContext& c) { return CaptionOf(*c.widget()); },
     [](PropertyContext& c) { SetCaption(*c.widget(), c.text()); }},
    {u"内容", ReadContent, WriteContent},
    {u"", ReadContent, WriteContent},
    {u"表示", [](PropertyContext& c) { return Flag(!c.widget()->isHidden()); },
     [](PropertyContext& c) { c.widget()->setVisible(c.value->number != 0); }},
    // Its own flag, not whether its window lets it take input.
    {u"有効",
     [](PropertyContext& c) { return Flag(!c.widget()->testAttribute(Qt::WA_ForceDisabled)); },
     [](PropertyContext& c) { c.widget()->setEnabled(c.value->number != 0); }},
    {u"色", [](PropertyContext& c) { return ReadColour(c, 0); },
     [](PropertyContext& c) { WriteColour(c, 0); }},
    {u"背景", [](PropertyContext& c) { return ReadColour(c, 1); },
     [](PropertyContext& c) { WriteColour(c, 1); }},
    {u"塗りつぶし色", nullptr, [](PropertyContext& c) { WriteColour(c, 2); }},
    {u"透明色", [](PropertyContext& c) { return ReadColour(c, 3); },
     [](PropertyContext& c) { WriteColour(c, 3); }},
    {u"絵", [](PropertyContext& c) { return c.settings() ? c.settings()->pictureFile : QString(); },
     [](PropertyContext& c) {
         ObjectSettings* data = c.settings();
         if (!data) return;
         // The name is stored before loading, so it reads back as written even when the file
         // cannot be read.
         data->pictureFile = c.text();
         bool ok = false;
         // For an empty name nothing is loaded and ok stays false, so the lines below clear the
         // picture just as they do after a failed load.
         const QImage image = c.text().isEmpty() ? QImage() : LoadPictureFile(c.text(), &ok);
         if (auto* button = qobject_cast<QAbstractButton*>(c.widget())) {
             button->setIcon(ok ? QIcon(QPixmap::fromImage(image)) : QIcon());
             // Without this Qt would shrink the picture to the style's usual icon size.
             if (ok) button->setIconSize(image.size());
         } else if (c.widget()) {
             ShowPictureOn(*c.widget(), ok ? image : QImage());
         }
     }},
    {u"タブインデックス",
     [](PropertyContext& c) { return Number(c.settings() ? c.settings()->tabIndex : 0); },
     [](PropertyContext& c) {
         if (!c.settings()) return;
         // Has to come before ApplyTabOrder, which sorts by the stored indexes.
         c.settings()->tabIndex = c.number();
         ApplyTabOrder(*c.widget());
     }},
    {u"フォント名", [](PropertyContext& c) { return c.widget()->font().family(); },
     [](PropertyContext& c) { ChangeFont(c, [&](QFont& f) { f.setFamily(c.text()); }); }},
    {u"フォントサイズ",
     [](PropertyContext& c) {
         // Half points (10.5) read back as written.
         const double size = c.widget()->font().pointSizeF();
         // Falls back to the rounded whole size when FormatNumber has no text for the value.
         return FormatNumber(size).value_or(Number(qRound(size)));
     },
     [](PropertyContext& c) {
         // Sizes of 0 or less are ignored and the font stays as it is, since a Qt point size must
         // be above 0.
         if (c.value->number > 0)
             ChangeFont(c, [&](QFont& f) { f.setPointSizeF(c.value->number); });
     }},
    {u"太字", [](PropertyContext& c) { return Flag(c.widget()->font().bold()); },
     [](PropertyContext& c) { ChangeFont(c, [&](QFont& f) { f.setBold(c.value->number != 0); }); }},
    {u"斜体", [](PropertyContext& c) { return Flag(c.widget()->font().italic()); },
     [](PropertyContext& c) {
         ChangeFont(c, [&](QFont& f) { f.setItalic(c.value->number != 0); });
     }},
    {u"下線", [](PropertyContext& c) { return Flag(c.widget()->font().underline()); },
     [](PropertyContext& c) {
         ChangeFont(c, [&](QFont& f) { f.setUnderline(c.value->number != 0); });
     }},
    {u"マウスカーソル", ReadCursor, WriteCursor},
    {u"ヒント", [](PropertyContext& c) { return ValueText(c.widget()->toolTip()); },
     [](PropertyContext& c) { c.widget()->setToolTip(WidgetText(c.text())); }},
    {u"ハンドル", [](PropertyContext& c) { return Number(c.model.HandleOf(&c.object)); }, nullptr},
    {u"ＤＣハンドル", [](PropertyContext& c) { return Number(c.model.HandleOf(&c.object) + 1); },
     nullptr},
    {u"コンテキストハンドル",
     [](PropertyContext& c) { return Number(c.model.HandleOf(&c.object) + 1); }, nullptr},
    {u"イメージ", [](PropertyContext& c) { return Number(c.model.HandleOf(&c.object) + 2); },
     nullptr},
    {u"オブジェクト名", [](PropertyContext& c) { return ToFullWidth(c.model.KindName(&c.object)); },
     nullptr},
    {u"オブジェクト数", [](PropertyContext& c) { return c.model.KindCount(&c.object); }, nullptr},
    {u"オブジェクト番号",
     [](PropertyContext& c) { return Number(c.data() ? c.data()->number : 0); }, nullptr},
    {u"階層", nullptr,
     [](PropertyContext& c) {
         // Only 0 (to the front) and 1 (to the back) do anything; other numbers leave the stacking
         // order alone.
         if (c.value->number == 0) c.widget()->raise();
         if (c.value->number == 1) c.widget()->lower();
     }},
    {u"ドラッグ＆ドロップ",
     [](PropertyContext& c) { return Number(c.settings() ? c.settings()->dropMode : 0); },
     [](PropertyContext& c) {
         if (c.settings()) c.settings()->dropMode = c.number();
         // The stored mode keeps the exact number for reading back, while Qt only needs to know
         // whether drops are welcome at all.
         c.widget()->setAcceptDrops(c.number() != 0);
     }},
    {u"配置", [](PropertyContext& c) { return DockName(c.settings() ? c.settings()->dock : 0); },
     [](PropertyContext& c) {
         if (c.settings()) c.settings()->dock = DockNumber(c);
     }},
    {u"情報", [](PropertyContext& c) { return c.settings() ? c.settings()->tag : QString(); },
     [](PropertyContext& c) {
         if (c.settings()) c.settings()->tag = c.text();
     }},
};

// ---- Push button -------------------------------------------------------------------

bool IsCancelButton(const QPushButton& button) {
    // The mark is a dynamic Qt property on the button. A button that never had it returns an
    // invalid variant, which counts as false.
    return button.property("vornelia-cancel").toBool();
}

void SetDefaultButton(QPushButton& button, bool on) {
    button.setDefault(on);
}

void SetCancelButton(QPushButton& button, bool on) {
    button.setProperty("vornelia-cancel", on);
}

// A window has one button for Enter and one for Esc: choosing one lets the other go.
void ChooseDialogButton(PropertyContext& c, void (*set)(QPushButton&, bool)) {
    // The cast relies on this table being listed for KindId::Button alone. Switching a button on
    // first clears every other button of the window that has object data, including those inside
    // nested containers; switching one off touches no other button. If A holds エンター and B is set
    // to 1, A is cleared and then B is set.
    auto& button = static_cast<QPushButton&>(c.object);
    const bool on = c.value->number != 0;
    if (on)
        if (QWidget* window = button.window())
            for (QPushButton* other : window->findChildren<QPushButton*>())
                if (other != &button && DataOf(other)) set(*other, false);
    set(button, on);
}

// Both entries share ChooseDialogButton and differ only in the setter they pass, so one button may
// hold both roles.
const PropertyEntry kButtonProperties[] = {
    {u"エンター",
     [](PropertyContext& c) { return Flag(static_cast<QPushButton&>(c.object).isDefault()); },
     [](PropertyContext& c) { ChooseDialogButton(c, SetDefaultButton); }},
    {u"キャンセル",
     [](PropertyContext& c) { return Flag(IsCancelButton(static_cast<QPushButton&>(c.object))); },
     [](PropertyContext& c) { ChooseDialogButton(c, SetCancelButton); }},
};

// ---- Timer -------------------------------------------------------------------------

const PropertyEntry kTimerProperties[] = {
    {u"時間", [](PropertyContext& c) { return Number(static_cast<QTimer&>(c.object).interval()); },
     [](PropertyContext& c) {
         auto& timer = static_cast<QTimer&>(c.object);
         const double ms = c.value->number;
         // Clamps to what an int interval can hold: -5 becomes 0 and 3000000000 becomes
         // 2147483647.
         timer.setInterval(ms < 0 ? 0 : ms > 2147483647.0 ? 2147483647 : static_cast<int>(ms));
         // Applies the stored flag again because the new interval can change whether the timer may
         // run. An enabled timer at 0 stands still, and writing 500 has to start it; writing 0 has
         // to stop it.
         EnableTimer(timer, c.data() && c.data()->timerEnabled);
     }},
    {u"有効", [](PropertyContext& c) { return Flag(c.data() && c.data()->timerEnabled); },
     [](PropertyContext& c) { EnableTimer(static_cast<QTimer&>(c.object), c.value->number != 0); }},
};

// ---- Kinds to tables ----------------------------------------------------------------

// How a kind answers names its own table does not know.
enum class Unknown {
    Common,         // the common table, then the failure that becomes error 102
    CommonMessage,  // the common table, then error 102 at once (also for quiet reads)
    Message,        // no common table; error 102 at once
};

// One row ties a kind to its own table and to its way of answering unknown names.
struct KindProperties {
    KindId kind;
    PropertyTable table;
    Unknown unknown;
};

// A kind without a row still works: Resolve then treats it as Unknown::Common with no table of its
// own.
const KindProperties kKindProperties[] = {
    {KindId::Button, kButtonProperties, Unknown::CommonMessage},
    {KindId::Text, TextProperties(), Unknown::Common},
    {KindId::TextArea, TextProperties(), Unknown::Common},
    {KindId::List, ListProperties(), Unknown::Common},
    {KindId::Combo, ListProperties(), Unknown::Common},
    {KindId::ComboEdit, ListProperties(), Unknown::Common},
    {KindId::Timer, kTimerProperties, Unknown::Message},
    {KindId::VerticalScroll, ScrollBarProperties(), Unknown::Common},
    {KindId::HorizontalScroll, ScrollBarProperties(), Unknown::Common},
    {KindId::Check, CheckProperties(), Unknown::CommonMessage},
    {KindId::Option, CheckProperties(), Unknown::CommonMessage},
    {KindId::Picture, PictureProperties(), Unknown::Common},
    {KindId::Image, ImageProperties(), Unknown::CommonMessage},
    {KindId::Label, LabelProperties(), Unknown::CommonMessage},
    {KindId::Shape, ShapeProperties(), Unknown::CommonMessage},
};

// Null when the kind has no row. The object data must have its kind set, as it is used here
// without a check.
const KindProperties* PropertiesOf(const ObjectData& data) {
    for (const KindProperties& entry : kKindProperties)
        if (entry.kind == data.kind->id) return &entry;
    return nullptr;
}

// Looks the name up in the kind's table, then where the kind says.
const PropertyEntry* Resolve(QObject& object, const QString& property, bool& message) {
    message = false;
    // For a window its own table comes first, so an entry there replaces the common one of the
    // same name. Message stays false, so an unknown window property fails back to the caller.
    if (qobject_cast<VornWindow*>(&object)) {
        if (const PropertyEntry* entry = EntryOf(WindowProperties(), property)) return entry;
        return EntryOf(kCommonProperties, property);
    }
    const ObjectData* data = DataOf(&object);
    // An object without data has no kind to go by, so it fails without a message.
    if (!data) return nullptr;
    const KindProperties* kind = PropertiesOf(*data);
    const Unknown unknown = kind ? kind->unknown : Unknown::Common;
    // The common table answers first; the kind's own names come after it.
    if (unknown != Unknown::Message && qobject_cast<QWidget*>(&object))
        if (const PropertyEntry* entry = EntryOf(kCommonProperties, property)) return entry;
    if (kind)
        if (const PropertyEntry* entry = EntryOf(kind->table, property)) return entry;
    // Reached only when no table has the name. The caller then reports error 102 itself, except
    // for kinds marked Common, whose failure is passed on.
    message = unknown != Unknown::Common;
    return nullptr;
}

}  // namespace

// Drives and late-bound objects answer for themselves and never reach the tables. For the rest,
// kNotFound comes back both for an unknown name and for an entry that cannot be read, such as 階層;
// the second case raises no message, because Resolve did find an entry.
QString ReadByKind(GuiObjects& model, QObject& object, const QString&, const QString& property) {
    if (auto* drive = qobject_cast<DriveObject*>(&object)) return drive->Read(property);
    if (IsLateBound(object)) return ReadLateBound(object, property);
    bool message = false;
    const PropertyEntry* entry = Resolve(object, property, message);
    if (!entry || !entry->read) {
        if (message) ReportError(model.runtime(), 102, kStyleExclamation, property);
        return kNotFound;
    }
    // A read has no value, so the context carries null there and readers must not touch c.value.
    PropertyContext context{model, object, nullptr};
    return entry->read(context);
}

// Returns false when the write was not dealt with and nothing has been reported. Writing a
// read-only entry such as ハンドル ends that way too.
bool WriteByKind(GuiObjects& model, QObject& object, const QString&, const QString& property,
                 const PropertyValue& value) {
    if (IsLateBound(object)) return WriteLateBound(object, property, value);
    bool message = false;
    const PropertyEntry* entry = Resolve(object, property, message);
    if (!entry || !entry->write) {
        if (!message) return false;
        ReportError(model.runtime(), 102, kStyleExclamation, property, property);
        // True here means dealt with, not written: error 102 is already out, and false would tell
        // the caller that the failure is still open.
        return true;
    }
    // The context only borrows the value's address, so an entry must not keep it beyond the call.
    PropertyContext context{model, object, &value};
    entry->write(context);
    return true;
}

// ---- Subjects ------------------------------------------------------------------------

namespace {

// Names are compared exactly and with full-width letters, so a half-width MIDI would not match
// here.
const QString kMediaSubjects[] = {QStringLiteral("メディア"), QStringLiteral("ＭＩＤＩ"),
                                  QStringLiteral("ＣＤ"),     QStringLiteral("ＭＰ３"),
                                  QStringLiteral("ビデオ"),   QStringLiteral("動画")};
const QString kHost = QStringLiteral("呼び出し元");

bool IsMediaSubject(const QString& name) {
    for (const QString& subject : kMediaSubjects)
        if (name == subject) return true;
    return false;
}

}  // namespace

// The menu and the task tray count as subjects although neither has a handler below: reading them
// gives kNotFound and writing them reports that they are not available.
bool IsSubject(const QString& name) {
    return IsMediaSubject(name) || name == kHost || name == QStringLiteral("メニュー") ||
           name == QStringLiteral("タスクトレイ");
}

namespace {
// Constant-initialised, so a registration from a static initialiser finds it.
SubjectProperties mediaProperties = nullptr;
}  // namespace

// One handler serves all media subjects, and a later call replaces it. Null takes it away, after
// which media reads give kNotFound and media writes report as not available.
void SetMediaProperties(SubjectProperties handler) {
    mediaProperties = handler;
}

// The host is asked through xCallBack with 0 for a read, and WriteSubject passes 1 for a write.
// The media handler tells the two apart by its bool, true for a read, which then comes with an
// empty value.
QString ReadSubject(GuiObjects& model, const QString& subject, const QString& property) {
    if (subject == kHost) return xCallBack(model.runtime(), 0, property, QString());
    if (IsMediaSubject(subject) && mediaProperties)
        return mediaProperties(model.runtime(), true, subject, property, QString());
    // Without media playback, and until menus and the tray exist, nothing knows.
    return kNotFound;
}

void WriteSubject(GuiObjects& model, const QString& subject, const QString& property,
                  const QString& raw) {
    if (subject == kHost) {
        xCallBack(model.runtime(), 1, property, raw);
        return;
    }
    if (IsMediaSubject(subject) && mediaProperties) {
        mediaProperties(model.runtime(), false, subject, property, raw);
        return;
    }
    // Names the subject and property joined by の, the way a script writes them.
    ReportNotAvailable(model.runtime(), subject + QStringLiteral("の") + property);
}

// ---- Helpers -------------------------------------------------------------------------

int32_t ColorRefOf(const QColor& colour) {
    // Packs red into the lowest byte, then green, then blue: red 255, green 128, blue 0 gives 255
    // + 128 * 256 = 33023. Alpha is dropped.
    return colour.red() | (colour.green() << 8) | (colour.blue() << 16);
}

QColor QColorOf(int32_t colorRef) {
    // A negative number names a system colour by its low byte: -2147483643 is 0x80000005 and asks
    // for system colour 5. It must be replaced before the bytes are taken apart, or the index
    // would be read as an amount of red.
    if (colorRef < 0) colorRef = SystemColor(colorRef & 0xFF);
    return QColor(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF);
}

// Windows take the text as their title and buttons as their label, both with Qt line ends. Other
// widgets get the caption unconverted through SetSimpleCaption.
void SetCaption(QWidget& widget, const QString& caption) {
    if (auto* window = qobject_cast<VornWindow*>(&widget)) {
        window->setWindowTitle(WidgetText(caption));
        return;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(&widget)) {
        button->setText(WidgetText(caption));
        return;
    }
    SetSimpleCaption(widget, caption);
}

void EnableTimer(QTimer& timer, bool enabled) {
    // The flag records what the script asked for, even when the interval of 0 keeps the timer
    // stopped. 有効 reads this flag, and a later write to 時間 uses it to start the timer.
    if (ObjectData* data = DataOf(&timer)) data->timerEnabled = enabled;
    // An interval of 0 never fires, whatever Qt would make of it.
    if (enabled && timer.interval() > 0)
        timer.start();
    else
        timer.stop();
}

}  // namespace vorn
