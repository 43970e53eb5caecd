#pragma once
// The object kinds as data: how a name is recognised (its prefix, tested in table
// order), what a new object of the kind is (its widget and template size) and whether
// this build makes it yet. Adding a kind is a row here and a property table.

#include <QString>
#include <span>

class QObject;
class QWidget;

namespace vorn {

enum class KindId {
    Button,
    Text,
    TextArea,
    Picture,
    Image,
    Label,
    Combo,
    ComboEdit,
    VerticalScroll,
    HorizontalScroll,
    Check,
    Option,
    ListView,
    List,
    Frame,
    Shape,
    Line,
    Extension,
    Toolbar,
    Progress,
    TreeView,
    StatusBar,
    Tab,
    Slider,
    RichText,
    Browser,
    Grid,
    Turtle,
    Timer,
};

struct ObjectKind {
    KindId id;
    const char16_t* name;          // the kind name lookups test and KindName gives
    const char16_t* creationName;  // the prefix creation tests (形 for shapes)
    int width;                     // template size in pixels
    int height;
    const char16_t* caption;  // the template's caption, or null
    // Makes the widget or object of the kind under `parent`; null for kinds this build
    // does not make yet (they report that they are not available).
    QObject* (*make)(QWidget* parent);
    int maxIndexCell;  // the cell of the added-control kinds' highest number, 0 for none
};

// Every kind, in the order creation and lookup test their prefixes.
std::span<const ObjectKind> ObjectKinds();
// The kind whose lookup name (or, for creation, creation name) the text starts with.
const ObjectKind* KindOfName(const QString& text, bool creation);
const ObjectKind& KindOf(KindId id);

// The six window kinds, in the order their prefixes are tested.
struct WindowKind {
    const char16_t* name;
    int styleCode;  // 0 ordinary sizable window
};
std::span<const WindowKind> WindowKinds();
const WindowKind* WindowKindOfName(const QString& text);

}  // namespace vorn
