#pragma once
// The property tables: for each kind, Japanese name → getter and setter, in the manner
// of a Q_PROPERTY block, with the properties every control shares in one common table.

#include <QString>

#include <cstdint>

class QColor;
class QObject;
class QTimer;
class QWidget;

namespace vorn {

struct Runtime;
class GuiObjects;
class VornWindow;

// A value written to a property: as written, evaluated, and as a number.
struct PropertyValue {
    QString raw;
    QString text;
    double number = 0;
};

// "{no}" when neither the kind's table nor the common table knows the name.
QString ReadByKind(GuiObjects& model, QObject& object, const QString& objectName,
                   const QString& property);
// False when neither knows the name.
bool WriteByKind(GuiObjects& model, QObject& object, const QString& objectName,
                 const QString& property, const PropertyValue& value);

// Subjects that are no object (メディア, 呼び出し元 …).
bool IsSubject(const QString& name);
QString ReadSubject(GuiObjects& model, const QString& subject, const QString& property);
void WriteSubject(GuiObjects& model, const QString& subject, const QString& property,
                  const QString& raw);

// The media side answers the properties of メディア, ＭＩＤＩ, ＣＤ, ＭＰ３, ビデオ and 動画:
// a read (`read` true) gives the value or "{no}"; a write gets the raw value text.
using SubjectProperties = QString (*)(Runtime& rt, bool read, const QString& subject,
                                      const QString& property, const QString& raw);
void SetMediaProperties(SubjectProperties handler);

// Helpers the model shares with the tables.
void SetCaption(QWidget& widget, const QString& caption);
void EnableTimer(QTimer& timer, bool enabled);
void ApplyWindowStyle(VornWindow& window, int styleCode);
void ShowWindowOnScreen(VornWindow& window);
void SetTopmost(VornWindow& window, bool topmost);
// Shows the window modally: returns once it is hidden or closed, or the run stops.
void ShowModal(GuiObjects& model, VornWindow& window);

// Colours scripts see are 0x00BBGGRR.
int32_t ColorRefOf(const QColor& colour);
QColor QColorOf(int32_t colorRef);

}  // namespace vorn
