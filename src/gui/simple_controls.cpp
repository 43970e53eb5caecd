/*
 * Builds plain Qt widgets for scripts, gives scripts access to their properties, and turns their
 * signals and native events into script procedures. A factory makes the widget; a property table
 * row then casts the object in its context to that widget's class, changes it, and refits or
 * repaints where the look depends on the value. Lines go through Qt's meta-object instead of a
 * table. Events reach RunKindEvent by two routes: signals connected in WatchSimpleControl, and
 * native events passed to SimpleControlEvent. The double click mark that SimpleControlEvent leaves
 * on a control is consumed by ClicksOnRelease, so the mark must be set before the release that
 * ends the double click is judged.
 */
#include "gui/simple_controls.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRadioButton>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "core/dictionaries.h"
#include "core/errors.h"
#include "core/text_helpers.h"
#include "gui/object_kinds.h"
#include "gui/property_table.h"
#include "gui/vorn_window.h"
#include "language/table_values.h"
#include "language/values.h"

namespace vorn {

namespace {

// Name of the dynamic property set on a control by its double click and cleared when
// ClicksOnRelease judges the next release.
constexpr char kEndsDoubleClick[] = "vornelia-ends-double-click";

// Controls take their own mouse events, so that a click on one never reaches the
// window beneath it as the window's click.
template <class Base>
class Clickable : public Base {
  public:
    using Base::Base;

  protected:
    // The order matters in these three handlers: Qt's base handlers may ignore the event, which
    // would pass it on to the parent, so it is accepted after the base has run.
    void mousePressEvent(QMouseEvent* event) override {
        Base::mousePressEvent(event);
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        Base::mouseReleaseEvent(event);
        event->accept();
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        Base::mouseDoubleClickEvent(event);
        event->accept();
    }
};

// Border styles as scripts number them: 0 none, 1 solid, 2 dash, 3 dot, 4 dash-dot,
// 5 dash-dot-dot, 6 solid inside the outline.
Qt::PenStyle PenStyleOf(int style) {
    constexpr Qt::PenStyle kStyles[] = {Qt::NoPen,    Qt::SolidLine,   Qt::DashLine,
                                        Qt::DotLine,  Qt::DashDotLine, Qt::DashDotDotLine,
                                        Qt::SolidLine};
    // A style outside 0 to 6 is drawn solid rather than refused, so setters can store any number.
    return style >= 0 && style < static_cast<int>(std::size(kStyles)) ? kStyles[style]
                                                                      : Qt::SolidLine;
}

// The border pen shared by shapes and lines. A width of 0 or less is drawn as 1; a border is
// hidden through style 0, not through its width.
QPen BorderPen(int colour, int width, int style) {
    QPen pen(QColorOf(colour));
    pen.setWidth(std::max(1, width));
    pen.setStyle(PenStyleOf(style));
    return pen;
}

// ---- Widgets -------------------------------------------------------------------------

class CheckBox : public Clickable<QCheckBox> {
  public:
    using Clickable::Clickable;

  protected:
    // The user ticks and unticks; only the program greys a box.
    void nextCheckState() override {
        // Replaces Qt's own cycle, which on a tristate box passes through the grey state. A grey
        // box becomes ticked at the first click and unticked at the next.
        setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
};

class PictureBox : public Clickable<QFrame> {
  public:
    // Goes through SetBorder so that the frame style agrees with border_ from the start.
    explicit PictureBox(QWidget* parent) : Clickable(parent) { SetBorder(1); }

    // A null picture empties the box; Fit then does nothing, so the box keeps its size.
    void SetPicture(const QImage& picture) {
        picture_ = picture;
        if (autoSize) Fit();
        update();
    }
    void SetBorder(int border) {
        // Any number but 0 counts as a border and reads back as 1.
        border_ = border == 0 ? 0 : 1;
        setFrameStyle(border_ ? QFrame::Panel | QFrame::Sunken : QFrame::NoFrame);
        // The frame's width follows its style, so the fit has to come after setFrameStyle.
        if (autoSize) Fit();
    }
    int Border() const { return border_; }
    // Resizes the box so that its inside is exactly the picture: with a frame 1 wide, a picture of
    // 100 by 50 gives a box of 102 by 52.
    void Fit() {
        if (picture_.isNull()) return;
        resize(picture_.size() + QSize(2 * frameWidth(), 2 * frameWidth()));
    }

    bool autoSize = false;
    bool keepsDrawing = true;
    int drawingMode = 13;
    int drawingStyle = 0;

  protected:
    void paintEvent(QPaintEvent* event) override {
        // The inner block ends the painter before QFrame opens its own, since a widget takes one
        // active painter at a time. The frame is painted last because the picture is not clipped
        // to the contents and, if larger, would cover the right and bottom border.
        if (!picture_.isNull()) {
            QPainter painter(this);
            painter.drawImage(contentsRect().topLeft(), picture_);
        }
        QFrame::paintEvent(event);
    }

  private:
    QImage picture_;
    int border_ = 1;
};

class ImageBox : public Clickable<QWidget> {
  public:
    using Clickable::Clickable;

    void SetPicture(const QImage& picture) {
        picture_ = picture;
        // Unstretched, an image takes its picture's size.
        if (!stretch_ && !picture_.isNull()) resize(picture_.size());
        // Needed even after a resize: a picture of the same size as the old one leaves the
        // geometry unchanged and so brings no repaint by itself.
        update();
    }
    bool Stretch() const { return stretch_; }
    // Turning the stretch off snaps the widget back to its picture's size; turning it on keeps the
    // present size and scales the picture into it, without regard to its proportions.
    void SetStretch(bool stretch) {
        stretch_ = stretch;
        if (!stretch_ && !picture_.isNull()) resize(picture_.size());
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        if (picture_.isNull()) return;
        QPainter painter(this);
        if (stretch_)
            painter.drawImage(rect(), picture_);
        else
            painter.drawImage(QPoint(0, 0), picture_);
    }

  private:
    QImage picture_;
    bool stretch_ = false;
};

class Label : public Clickable<QLabel> {
  public:
    explicit Label(QWidget* parent) : Clickable(parent) {
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // A label starts opaque; 透明化 is the inverse of this flag.
        setAutoFillBackground(true);
    }
    // Captions have to come through here rather than through QLabel::setText, or a label that
    // sizes itself would keep the size of its old text.
    void SetCaption(const QString& caption) {
        setText(caption);
        if (autoSize) adjustSize();
    }
    bool autoSize = false;
};

// A shape drawn from four plain numbers. The setters store them unchecked and call update();
// out-of-range values are dealt with while painting. So a border width of 0 reads back as 0
// although it is drawn 1 wide.
class Shape : public QWidget {
  public:
    explicit Shape(QWidget* parent) : QWidget(parent) {
        // A shape is drawn on its container; the mouse goes to what lies beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    int form = 0;  // 0 rectangle … 5 rounded square
    int borderWidth = 1;
    int borderColor = 0;
    int borderStyle = 1;

  protected:
    void changeEvent(QEvent* event) override {
        // The back colour fills the shape, not the whole rectangle around it.
        if (event->type() == QEvent::PaletteChange) setAutoFillBackground(false);
        QWidget::changeEvent(event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(BorderPen(borderColor, borderWidth, borderStyle));
        painter.setBrush(Fill());
        const QRectF area = Area();
        // A form outside 0 to 5 falls through to the plain rectangle. The corner radii are
        // percentages of half the width and half the height: an area of 100 by 40 gets radii of
        // 12.5 and 5.
        if (form == 2 || form == 3)
            painter.drawEllipse(area);
        else if (form == 4 || form == 5)
            painter.drawRoundedRect(area, 25, 25, Qt::RelativeSize);
        else
            painter.drawRect(area);
    }

  private:
    // The fill colour wins over the back colour. With neither set, or before the object has its
    // data, the inside stays open and the container shows through.
    QBrush Fill() const {
        const ObjectSettings* settings = DataOf(this);
        if (settings && settings->fillColor) return QBrush(QColorOf(*settings->fillColor));
        if (settings && settings->backColor) return QBrush(QColorOf(*settings->backColor));
        return Qt::NoBrush;
    }
    // Squares and circles (forms 1, 3, 5) take the shorter side, centred.
    QRectF Area() const {
        // A pen is centred on the outline, so half its width is kept free on each side and the
        // stroke is not cut off at the widget's edge. With a width of 4, a widget of 100 by 40
        // leaves an area of 96 by 36; a square in it has side 36 and starts at (32, 2).
        const double inset = std::max(1, borderWidth) / 2.0;
        QRectF area = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
        if (form == 1 || form == 3 || form == 5) {
            const double side = std::min(area.width(), area.height());
            area = QRectF(area.center().x() - side / 2, area.center().y() - side / 2, side, side);
        }
        return area;
    }
};

using Frame = Clickable<QGroupBox>;
using ScrollBar = Clickable<QScrollBar>;
using OptionButton = Clickable<QRadioButton>;

template <class Widget>
Widget& As(PropertyContext& c) {
    // The cast is unchecked: a table must be applied only to objects of the kind it belongs to.
    return static_cast<Widget&>(c.object);
}

// ---- Scroll bars ---------------------------------------------------------------------

template <int (QAbstractSlider::*Get)() const>
QString ReadSlider(PropertyContext& c) {
    // The slider's member function is a template argument, so each row gets a plain function that
    // fits the Getter pointer, which a capturing lambda would not.
    return Number((As<QAbstractSlider>(c).*Get)());
}

// Values are 16-bit; a larger one is refused and leaves the bar as it was.
template <void (QAbstractSlider::*Set)(int)>
void WriteSlider(PropertyContext& c) {
    // Rounding comes before the range check, and the check before the cast to int. By default
    // halves go to the even number: 2.5 becomes 2, 32767.4 is accepted as 32767, and 32767.5
    // becomes 32768 and is refused. Qt then also holds the bar's value between its minimum and
    // maximum.
    const double value = std::nearbyint(c.value->number);
    if (value < -32768 || value > 32767) {
        ReportErrorText(c.rt(), QStringLiteral("数値が大きすぎます。"), kStyleStop);
        return;
    }
    (As<QAbstractSlider>(c).*Set)(static_cast<int>(value));
}

// Maximum and minimum each answer to two names. Writing a limit that the current value lies beyond
// makes Qt move the value too, which runs the bar's をクリック just as a write to 数字 that changes the
// value does.
const PropertyEntry kScrollBarProperties[] = {
    {u"最大幅", ReadSlider<&QAbstractSlider::pageStep>, WriteSlider<&QAbstractSlider::setPageStep>},
    {u"最小幅", ReadSlider<&QAbstractSlider::singleStep>,
     WriteSlider<&QAbstractSlider::setSingleStep>},
    {u"最大値", ReadSlider<&QAbstractSlider::maximum>, WriteSlider<&QAbstractSlider::setMaximum>},
    {u"最高値", ReadSlider<&QAbstractSlider::maximum>, WriteSlider<&QAbstractSlider::setMaximum>},
    {u"最小値", ReadSlider<&QAbstractSlider::minimum>, WriteSlider<&QAbstractSlider::setMinimum>},
    {u"最低値", ReadSlider<&QAbstractSlider::minimum>, WriteSlider<&QAbstractSlider::setMinimum>},
    {u"数字", ReadSlider<&QAbstractSlider::value>, WriteSlider<&QAbstractSlider::setValue>},
};

// ---- Check boxes and option buttons --------------------------------------------------

QString ReadCheck(PropertyContext& c) {
    // The table serves both widget classes, so the option button must be recognised first; the
    // check box cast below tests nothing.
    if (auto* option = qobject_cast<QRadioButton*>(&c.object)) return Flag(option->isChecked());
    switch (As<QCheckBox>(c).checkState()) {
        case Qt::Checked:
            return QStringLiteral("1");
        case Qt::PartiallyChecked:
            return QStringLiteral("2");
        default:
            return QStringLiteral("0");
    }
}

void WriteCheck(PropertyContext& c) {
    if (auto* option = qobject_cast<QRadioButton*>(&c.object)) {
        // Ticking one option button lets Qt clear the ticked one beside it.
        if (c.number() != 0) return option->setChecked(true);
        // The group would keep its one ticked button; the program may clear it.
        option->setAutoExclusive(false);
        // Must stand between the two switches: while a button is auto-exclusive, Qt ignores an
        // attempt to untick the ticked one.
        option->setChecked(false);
        option->setAutoExclusive(true);
        return;
    }
    // The number is cut to an integer first: 1.9 ticks the box, 2 greys it, and anything else,
    // such as -1, unticks it. A write that changes the state emits stateChanged and so runs をクリック
    // as a user's click does.
    auto& box = As<QCheckBox>(c);
    if (c.number() == 2) box.setTristate(true);
    box.setCheckState(c.number() == 1   ? Qt::Checked
                      : c.number() == 2 ? Qt::PartiallyChecked
                                        : Qt::Unchecked);
}

const PropertyEntry kCheckProperties[] = {
    {u"チェック", ReadCheck, WriteCheck},
};

// ---- Picture boxes and images --------------------------------------------------------

const PropertyEntry kPictureProperties[] = {
    {u"自動調整", [](PropertyContext& c) { return Flag(As<PictureBox>(c).autoSize); },
     [](PropertyContext& c) {
         auto& box = As<PictureBox>(c);
         // Tested as a double, so 0.5 switches it on. Switching it off leaves the box at its
         // present size.
         box.autoSize = c.value->number != 0;
         if (box.autoSize) box.Fit();
     }},
    {u"枠", [](PropertyContext& c) { return Number(As<PictureBox>(c).Border()); },
     [](PropertyContext& c) { As<PictureBox>(c).SetBorder(c.number()); }},
    {u"再描画", [](PropertyContext& c) { return Flag(As<PictureBox>(c).keepsDrawing); },
     [](PropertyContext& c) { As<PictureBox>(c).keepsDrawing = c.value->number != 0; }},
    {u"描画モード", [](PropertyContext& c) { return Number(As<PictureBox>(c).drawingMode); },
     [](PropertyContext& c) { As<PictureBox>(c).drawingMode = c.number(); }},
    {u"描画スタイル", [](PropertyContext& c) { return Number(As<PictureBox>(c).drawingStyle); },
     [](PropertyContext& c) { As<PictureBox>(c).drawingStyle = c.number(); }},
};

const PropertyEntry kImageProperties[] = {
    {u"拡大縮小", [](PropertyContext& c) { return Flag(As<ImageBox>(c).Stretch()); },
     [](PropertyContext& c) { As<ImageBox>(c).SetStretch(c.value->number != 0); }},
};

// ---- Labels --------------------------------------------------------------------------

struct AlignmentName {
    const char16_t* name;
    Qt::Alignment alignment;
};

constexpr AlignmentName kAlignments[] = {
    {u"左", Qt::AlignLeft},
    {u"右", Qt::AlignRight},
    {u"中央", Qt::AlignHCenter},
};

QString ReadAlignment(PropertyContext& c) {
    // The vertical part is masked off first; labels here carry AlignTop as well, and the
    // comparison with a bare horizontal flag would fail.
    const Qt::Alignment horizontal = As<QLabel>(c).alignment() & Qt::AlignHorizontal_Mask;
    for (const AlignmentName& entry : kAlignments)
        if (horizontal == entry.alignment) return QString::fromUtf16(entry.name);
    return QStringLiteral("左");
}

// The name is looked for both in the evaluated text and in the text as written, so 中央 is
// recognised whichever of them holds it. An unknown name leaves the label as it was. AlignTop is
// added again because setAlignment replaces the vertical part too.
void WriteAlignment(PropertyContext& c) {
    for (const AlignmentName& entry : kAlignments)
        if (c.text() == QStringView(entry.name) || c.value->raw == QStringView(entry.name))
            return As<QLabel>(c).setAlignment(entry.alignment | Qt::AlignTop);
}

// 透明化 takes exactly 1 as transparent, and any other number makes the label opaque, whereas 自動調整
// takes any number but 0 as on.
const PropertyEntry kLabelProperties[] = {
    {u"透明化", [](PropertyContext& c) { return Flag(!c.widget()->autoFillBackground()); },
     [](PropertyContext& c) { c.widget()->setAutoFillBackground(c.number() != 1); }},
    {u"自動調整", [](PropertyContext& c) { return Flag(As<Label>(c).autoSize); },
     [](PropertyContext& c) {
         auto& label = As<Label>(c);
         label.autoSize = c.value->number != 0;
         if (label.autoSize) label.adjustSize();
     }},
    {u"表示位置", ReadAlignment, WriteAlignment},
};

// ---- Shapes --------------------------------------------------------------------------

struct FormName {
    // A form's name beside its number. Names and numbers both repeat in the table, so the first
    // match decides in either direction.
    const char16_t* name;
    int form;
};

// Read in this order, so 4 and 5 both read as the rounded rectangle.
constexpr FormName kForms[] = {
    {u"長方形", 0}, {u"正方形", 1},       {u"楕円", 2},         {u"円", 3},
    {u"だ円", 2},   {u"丸めの長方形", 4}, {u"丸めの長方形", 5},
};

QString ReadForm(PropertyContext& c) {
    const int form = As<Shape>(c).form;
    for (const FormName& entry : kForms)
        if (entry.form == form) return QString::fromUtf16(entry.name);
    // A number without a name reads back as itself: 7 gives "7", though it is drawn as a
    // rectangle.
    return Number(form);
}

void WriteForm(PropertyContext& c) {
    auto& shape = As<Shape>(c);
    // The number is taken first and a matching name then overrides it. Writing 丸めの長方形 stores 4,
    // the first entry of that name, so form 5 is reached by its number; だ円 stores 2 and reads back
    // as 楕円.
    shape.form = c.number();
    for (const FormName& entry : kForms)
        if (c.text() == QStringView(entry.name) || c.value->raw == QStringView(entry.name)) {
            shape.form = entry.form;
            break;
        }
    shape.update();
}

template <int Shape::*Member>
QString ReadShapeNumber(PropertyContext& c) {
    return Number(As<Shape>(c).*Member);
}

template <int Shape::*Member>
void WriteShapeNumber(PropertyContext& c) {
    // Stored as given; BorderPen raises too small a width and replaces an unknown style when the
    // shape is painted.
    As<Shape>(c).*Member = c.number();
    As<Shape>(c).update();
}

const PropertyEntry kShapeProperties[] = {
    {u"形", ReadForm, WriteForm},
    {u"線の太さ", ReadShapeNumber<&Shape::borderWidth>, WriteShapeNumber<&Shape::borderWidth>},
    {u"線の色", ReadShapeNumber<&Shape::borderColor>, WriteShapeNumber<&Shape::borderColor>},
    {u"線の種類", ReadShapeNumber<&Shape::borderStyle>, WriteShapeNumber<&Shape::borderStyle>},
};

// ---- Events --------------------------------------------------------------------------

void RunKindEvent(VornWindow& window, QObject* control, const QString& phrase) {
    // The common gate for these events: an object without data, or already marked deleted, runs
    // nothing.
    const ObjectData* data = DataOf(control);
    if (!data || data->deleted) return;
    window.RunEvent(QString::fromUtf16(data->kind->name), data->number, phrase, control);
}

// After Qt's own handling of the event, so the procedure sees the new state.
void RunKindEventLater(VornWindow& window, QObject* control, const QStringList& phrases) {
    // The procedures run from the window's event queue, and Qt drops the call if the window is
    // destroyed first. The control may also go in the meantime, even through the first phrase's
    // own procedure, so the guard is tested again before each phrase.
    const QPointer<QObject> guard(control);
    QMetaObject::invokeMethod(
        &window,
        [&window, guard, phrases] {
            for (const QString& phrase : phrases)
                if (guard) RunKindEvent(window, guard, phrase);
        },
        Qt::QueuedConnection);
}

void WatchScrollBar(VornWindow& window, QScrollBar* bar) {
    // For example, a drag from 10 over 11 to 12 runs を移動 twice and をクリック once at its end; an arrow
    // click from 10 to 11 runs をクリック once; seizing the thumb and letting go without moving it runs
    // nothing.
    const QPointer<QScrollBar> guard(bar);
    // A drag moves (を移動); arrows, the track and the program change (をクリック), and
    // so does the end of a drag that moved the bar.
    QObject::connect(bar, &QAbstractSlider::valueChanged, &window, [&window, guard] {
        if (!guard) return;
        if (guard->isSliderDown()) {
            // Marked before the procedure runs, since the procedure may delete the bar. The mark
            // tells the release handler that this drag changed the value.
            guard->setProperty("vornelia-dragged", true);
            RunKindEvent(window, guard, QStringLiteral("を移動"));
        } else {
            RunKindEvent(window, guard, QStringLiteral("をクリック"));
        }
    });
    QObject::connect(bar, &QAbstractSlider::sliderReleased, &window, [&window, guard] {
        if (!guard || !guard->property("vornelia-dragged").toBool()) return;
        // Cleared first for the same reason; a later press without movement then finds no mark.
        guard->setProperty("vornelia-dragged", false);
        RunKindEvent(window, guard, QStringLiteral("をクリック"));
    });
}

bool IsKeyEvent(QEvent::Type type) {
    return type == QEvent::KeyPress || type == QEvent::KeyRelease;
}

// An option button's release: no event data, its click (or right click) and then the
// release, once Qt has ticked it.
void OptionRelease(VornWindow& window, QObject* control, QMouseEvent& mouse) {
    const QString click = mouse.button() == Qt::RightButton ? QStringLiteral("を右クリック")
                                                            : QStringLiteral("をクリック");
    // Both phrases travel in one queued call, which keeps the click ahead of the release.
    RunKindEventLater(window, control, {click, QStringLiteral("でマウスのボタンを上げる")});
}

}  // namespace

// ---- Factories -----------------------------------------------------------------------

namespace {

ScrollBar* MakeScrollBar(QWidget* parent, Qt::Orientation orientation) {
    auto* bar = new ScrollBar(orientation, parent);
    // Replaces Qt's default range and steps. Negative limits are accepted later through the
    // property table, down to -32768.
    bar->setRange(0, 32767);
    bar->setSingleStep(1);
    bar->setPageStep(1);
    // Qt's scroll bar has a context menu of its own; this policy suppresses it and delivers the
    // right button to the bar as an ordinary mouse event.
    bar->setContextMenuPolicy(Qt::PreventContextMenu);
    return bar;
}

}  // namespace

// As in the other factories, the new widget belongs to its Qt parent, which deletes it. Most of
// the classes are private to this source, so callers get a QObject and work on it through the
// tables and helpers.
QObject* MakeVerticalScroll(QWidget* parent) {
    return MakeScrollBar(parent, Qt::Vertical);
}

QObject* MakeHorizontalScroll(QWidget* parent) {
    return MakeScrollBar(parent, Qt::Horizontal);
}

QObject* MakeCheck(QWidget* parent) {
    return new CheckBox(parent);
}

QObject* MakeOption(QWidget* parent) {
    // Option buttons with the same container form one group.
    auto* option = new OptionButton(parent);
    option->setAutoExclusive(true);
    return option;
}

QObject* MakePicture(QWidget* parent) {
    return new PictureBox(parent);
}

QObject* MakeImage(QWidget* parent) {
    return new ImageBox(parent);
}

QObject* MakeLabel(QWidget* parent) {
    return new Label(parent);
}

QObject* MakeShape(QWidget* parent) {
    return new Shape(parent);
}

QObject* MakeLine(QWidget* parent) {
    return new LineObject(parent);
}

QObject* MakeFrame(QWidget* parent) {
    return new Frame(parent);
}

// The spans returned here point at static arrays and stay valid for the whole run.
PropertyTable ScrollBarProperties() {
    return kScrollBarProperties;
}
PropertyTable CheckProperties() {
    return kCheckProperties;
}
PropertyTable PictureProperties() {
    return kPictureProperties;
}
PropertyTable ImageProperties() {
    return kImageProperties;
}
PropertyTable LabelProperties() {
    return kLabelProperties;
}
PropertyTable ShapeProperties() {
    return kShapeProperties;
}

// ---- Captions and pictures -----------------------------------------------------------

std::optional<QString> SimpleCaption(QWidget& widget) {
    // Reading accepts any QLabel, and line ends are turned into the form scripts see.
    if (auto* label = qobject_cast<QLabel*>(&widget)) return ValueText(label->text());
    if (auto* frame = qobject_cast<QGroupBox*>(&widget)) return ValueText(frame->title());
    return std::nullopt;
}

bool SetSimpleCaption(QWidget& widget, const QString& caption) {
    // Setting needs the Label class itself, because its SetCaption also refits the size. A
    // dynamic_cast is used since the class has no Q_OBJECT for qobject_cast to go by.
    if (auto* label = dynamic_cast<Label*>(&widget)) {
        label->SetCaption(WidgetText(caption));
        return true;
    }
    if (auto* frame = qobject_cast<QGroupBox*>(&widget)) {
        frame->setTitle(WidgetText(caption));
        return true;
    }
    return false;
}

// The picture goes through the widget's own SetPicture, which applies its sizing rule: a picture
// box resizes if 自動調整 is on, an image if it is not stretched.
bool ShowPictureOn(QWidget& widget, const QImage& picture) {
    if (auto* box = dynamic_cast<PictureBox*>(&widget)) {
        box->SetPicture(picture);
        return true;
    }
    if (auto* image = dynamic_cast<ImageBox*>(&widget)) {
        image->SetPicture(picture);
        return true;
    }
    return false;
}

// ---- Late-bound members --------------------------------------------------------------

bool IsLateBound(const QObject& object) {
    return qobject_cast<const LineObject*>(&object) != nullptr;
}

namespace {

// The member of the object's own class (not the members Qt's widget classes bring)
// of the name, translated as the drive object's names are.
QMetaProperty MemberOf(QObject& object, const QString& property) {
    // A name the dictionary does not know is tried as it stands, so X1 works directly. The match
    // is case-sensitive.
    const QString translated = LookupText(kDrivePropertyTable, property);
    const QByteArray name = (translated.isEmpty() ? property : translated).toUtf8();
    const QMetaObject* meta = object.metaObject();
    const int index = meta->indexOfProperty(name.constData());
    // Inherited properties have indexes below the offset, and an unknown name gives -1, so one
    // test rejects both. Without it a script could reach QWidget members such as geometry.
    if (index < meta->propertyOffset()) return QMetaProperty();
    return meta->property(index);
}

}  // namespace

QString ReadLateBound(QObject& object, const QString& property) {
    const QMetaProperty member = MemberOf(object, property);
    if (!member.isValid() || !member.isReadable()) return kNotFound;
    const QVariant value = member.read(&object);
    // Qt would turn a bool into "true" or "false"; Flag gives it the form the property tables use.
    if (value.typeId() == QMetaType::Bool) return Flag(value.toBool());
    return value.toString();
}

bool WriteLateBound(QObject& object, const QString& property, const PropertyValue& value) {
    const QMetaProperty member = MemberOf(object, property);
    if (!member.isValid() || !member.isWritable()) return false;
    QVariant written;
    // The value is converted by the member's declared type, not by how it was written.
    switch (member.typeId()) {
        case QMetaType::Bool:
            written = value.number != 0;
            break;
        case QMetaType::Int:
            // Clamped first because casting a double outside the range of int is undefined: 1e10
            // becomes 2147483647. Fractions are cut, so 2.9 becomes 2.
            written = static_cast<int>(std::clamp(value.number, -2147483648.0, 2147483647.0));
            break;
        default:
            written = value.text;
    }
    return member.write(&object, written);
}

// ---- Lines ---------------------------------------------------------------------------

LineObject::LineObject(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The ends are in the container's coordinates, in the order X1, Y1, X2, Y2. Before any end is
// written they come from the geometry, last pixel included: a widget at (10, 20), 1 wide and 50
// high, gives 10, 20, 10, 69.
std::array<int, 4> LineObject::Ends() const {
    if (placed_) return ends_;
    // The template stands from its left-top corner down its height.
    return {x(), y(), x() + width() - 1, y() + height() - 1};
}

void LineObject::SetEnd(int which, int value) {
    // Must be read before placed_ is set; afterwards Ends() would return the zeros still held in
    // ends_. This fixes the three other ends where the geometry had them: with 10, 20, 10, 69,
    // writing 60 to X2 gives 10, 20, 60, 69.
    ends_ = Ends();
    placed_ = true;
    ends_[which] = value;
    Place();
}

void LineObject::setBorderColor(int colour) {
    borderColor_ = colour;
    update();
}

void LineObject::setBorderWidth(int width) {
    // Clamped when written, so unlike a shape's border, a width of 0 reads back as 1.
    borderWidth_ = std::max(1, width);
    // The margin around a placed line depends on the pen, so the geometry is worked out again. An
    // unplaced line keeps its geometry, since its ends are derived from it.
    if (placed_) Place();
    update();
}

void LineObject::setBorderStyle(int style) {
    borderStyle_ = style;
    update();
}

// The widget covers the stretch and half its pen on every side.
void LineObject::Place() {
    // The ends may be written in any order; the rectangle is normalised for the geometry while
    // ends_ keeps them as written.
    const QRect span = QRect(QPoint(ends_[0], ends_[1]), QPoint(ends_[2], ends_[3])).normalized();
    // Half the pen, rounded up: widths 1, 3 and 4 give margins of 1, 2 and 2. The line from (10,
    // 20) to (60, 69) with width 1 thus gets a widget from (9, 19) to (61, 70).
    const int margin = (borderWidth_ + 1) / 2;
    setGeometry(span.adjusted(-margin, -margin, margin, margin));
    update();
}

void LineObject::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(BorderPen(borderColor_, borderWidth_, borderStyle_));
    const std::array<int, 4> ends = Ends();
    // Subtracting the widget's position turns container coordinates into its own: the end (10, 20)
    // of a widget at (9, 19) is drawn at (1, 1).
    painter.drawLine(QPoint(ends[0], ends[1]) - pos(), QPoint(ends[2], ends[3]) - pos());
}

// ---- Events --------------------------------------------------------------------------

void WatchSimpleControl(VornWindow& window, QObject* control) {
    // To be called once per control, after its data is attached: without data nothing is
    // connected, and a second call would connect again and run each event twice. The window is the
    // context of the connections, so they end with it.
    const ObjectData* data = DataOf(control);
    if (!data) return;
    if (auto* bar = qobject_cast<QScrollBar*>(control)) return WatchScrollBar(window, bar);
    if (auto* box = qobject_cast<QCheckBox*>(control)) {
        const QPointer<QCheckBox> guard(box);
        // Ticked by the user or by the program alike.
        QObject::connect(box, &QCheckBox::stateChanged, &window, [&window, guard] {
            if (guard) RunKindEvent(window, guard, QStringLiteral("をクリック"));
        });
    }
}

std::optional<bool> SimpleControlEvent(VornWindow& window, QObject* control, const ObjectData& data,
                                       QEvent* event) {
    const QEvent::Type type = event->type();
    switch (data.kind->id) {
        case KindId::VerticalScroll:
        case KindId::HorizontalScroll:
            // Keys go to the window's handling only; the mouse to the bar alone.
            if (IsKeyEvent(type)) return std::nullopt;
            return false;
        // Nothing is run here for these kinds; a check box's click comes from its stateChanged
        // signal instead.
        case KindId::Check:
        case KindId::Shape:
        case KindId::Line:
            return false;
        case KindId::Option:
            if (type == QEvent::MouseButtonRelease)
                OptionRelease(window, control, *static_cast<QMouseEvent*>(event));
            if (type == QEvent::MouseButtonDblClick)
                RunKindEvent(window, control, QStringLiteral("をダブルクリック"));
            return false;
        case KindId::Picture:
            // Sizes set before the window is visible run nothing. The call is queued so that the
            // procedure finds the new size, and the event itself still goes on to the shared
            // handling.
            if (type == QEvent::Resize && window.isVisible())
                RunKindEventLater(window, control, {QStringLiteral("の大きさが変わる")});
            [[fallthrough]];
        case KindId::Frame:
        case KindId::Image:
        case KindId::Label:
            if (type == QEvent::MouseButtonDblClick) {
                // Set before the procedure runs, which may delete the control or let further mouse
                // events through.
                control->setProperty(kEndsDoubleClick, true);
                RunKindEvent(window, control, QStringLiteral("をダブルクリック"));
                return false;
            }
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

bool ClicksOnRelease(QObject& control, const ObjectData& data) {
    const KindId kind = data.kind->id;
    if (kind != KindId::Frame && kind != KindId::Image && kind != KindId::Label &&
        kind != KindId::Picture)
        return false;
    // The release that ends a double click is no second click.
    const bool endsDoubleClick = control.property(kEndsDoubleClick).toBool();
    // Asking consumes the mark, so ask once per release. In a double click the first release
    // counts as a click; the second finds the mark, clears it and does not count, and the next
    // ordinary click counts again.
    control.setProperty(kEndsDoubleClick, false);
    return !endsDoubleClick;
}

}  // namespace vorn
