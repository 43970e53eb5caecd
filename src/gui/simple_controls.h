#pragma once
// The simple controls: scroll bars, check boxes and option buttons, picture boxes,
// images, labels, shapes, lines and frames. Each is a factory for the kinds table, a
// property table for gui/properties.cpp and its native events, which go through
// VornWindow::RunEvent like every other control's.

#include <QString>
#include <QWidget>
#include <array>
#include <optional>

#include <span>

#include "gui/properties.h"

class QEvent;
class QImage;

namespace vorn {

class ObjectData;
struct ObjectKind;
class VornWindow;
enum class KindId;
struct PropertyEntry;
using PropertyTable = std::span<const PropertyEntry>;

QObject* MakeVerticalScroll(QWidget* parent);
QObject* MakeHorizontalScroll(QWidget* parent);
QObject* MakeCheck(QWidget* parent);
QObject* MakeOption(QWidget* parent);
QObject* MakePicture(QWidget* parent);
QObject* MakeImage(QWidget* parent);
QObject* MakeLabel(QWidget* parent);
QObject* MakeShape(QWidget* parent);
QObject* MakeLine(QWidget* parent);
QObject* MakeFrame(QWidget* parent);

PropertyTable ScrollBarProperties();
PropertyTable CheckProperties();
PropertyTable PictureProperties();
PropertyTable ImageProperties();
PropertyTable LabelProperties();
PropertyTable ShapeProperties();

// The caption of a label or a frame (null for other widgets), and setting it.
std::optional<QString> SimpleCaption(QWidget& widget);
bool SetSimpleCaption(QWidget& widget, const QString& caption);
// Shows a picture written to 絵 on a picture box or an image; false for other widgets.
bool ShowPictureOn(QWidget& widget, const QImage& picture);

// Objects whose properties are their own named members, read and written by name
// (a line's X1, BorderColor …) rather than through a table.
bool IsLateBound(const QObject& object);
// "{no}" when the object has no such member.
QString ReadLateBound(QObject& object, const QString& property);
// False when the object has no such member or refuses the value.
bool WriteLateBound(QObject& object, const QString& property, const PropertyValue& value);

// Connects the kind's own signals (a scroll bar's value, a check box's state).
void WatchSimpleControl(VornWindow& window, QObject* control);
// The native events of the simple kinds that differ from the shared handling: a value
// when the event is settled (true: swallowed), nothing when the shared handling goes on.
std::optional<bool> SimpleControlEvent(VornWindow& window, QObject* control, const ObjectData& data,
                                       QEvent* event);
// Kinds whose left click (press and release inside) runs をクリック after the mouse steps.
bool ClicksOnRelease(QObject& control, const ObjectData& data);

// A line: a stretch between two points of its container, drawn with its border pen.
class LineObject : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int X1 READ x1 WRITE setX1)
    Q_PROPERTY(int Y1 READ y1 WRITE setY1)
    Q_PROPERTY(int X2 READ x2 WRITE setX2)
    Q_PROPERTY(int Y2 READ y2 WRITE setY2)
    Q_PROPERTY(int BorderColor READ borderColor WRITE setBorderColor)
    Q_PROPERTY(int BorderWidth READ borderWidth WRITE setBorderWidth)
    Q_PROPERTY(int BorderStyle READ borderStyle WRITE setBorderStyle)
    Q_PROPERTY(bool Visible READ shown WRITE setShown)
    Q_PROPERTY(QString Tag MEMBER tag_)

  public:
    explicit LineObject(QWidget* parent);

    int x1() const { return Ends()[0]; }
    int y1() const { return Ends()[1]; }
    int x2() const { return Ends()[2]; }
    int y2() const { return Ends()[3]; }
    void setX1(int value) { SetEnd(0, value); }
    void setY1(int value) { SetEnd(1, value); }
    void setX2(int value) { SetEnd(2, value); }
    void setY2(int value) { SetEnd(3, value); }
    int borderColor() const { return borderColor_; }
    void setBorderColor(int colour);
    int borderWidth() const { return borderWidth_; }
    void setBorderWidth(int width);
    int borderStyle() const { return borderStyle_; }
    void setBorderStyle(int style);
    bool shown() const { return !isHidden(); }
    void setShown(bool shown) { setVisible(shown); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::array<int, 4> Ends() const;
    void SetEnd(int which, int value);
    void Place();

    // Until an end is written the ends follow the geometry the model gave the template.
    bool placed_ = false;
    std::array<int, 4> ends_{};
    int borderColor_ = 0;
    int borderWidth_ = 1;
    int borderStyle_ = 1;
    QString tag_;
};

}  // namespace vorn
