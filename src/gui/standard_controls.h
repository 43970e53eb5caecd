#pragma once
// The text boxes, list boxes and combo boxes: their widgets, property tables and
// events (gui/text_controls.cpp, gui/list_controls.cpp), and the item operations the
// item commands use on them (gui/item_commands.cpp).
//
// Values carry CR LF where the widgets hold "\n"; every position a script reads or
// writes (選択スタート, 行数 …) counts a line break as two characters, so the
// conversion happens here, at the property boundary, and nowhere else.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>
#include <span>

#include "run/command_dispatch.h"

class QObject;
class QWidget;

namespace vorn {

class VornWindow;
struct PropertyEntry;
struct Runtime;

// ---- Text boxes (テキスト, 文章テキスト) --------------------------------------------------

QObject* MakeTextBox(QWidget* parent);
QObject* MakeTextArea(QWidget* parent);
std::span<const PropertyEntry> TextProperties();
bool IsTextBox(const QObject* object);
// Replaces the selection (the caret when nothing is selected) by the value text.
void InsertIntoText(QObject& textBox, const QString& value);
// Undoes the last edit; false when the object is no text box.
bool UndoText(QObject& textBox);
std::optional<QString> TextBoxText(QWidget& widget);
bool SetTextBoxText(QWidget& widget, const QString& value);
void WatchTextControl(VornWindow& window, QObject* control);

// ---- List boxes and combo boxes (リスト, 選択リスト, 入力選択リスト) ---------------------

QObject* MakeList(QWidget* parent);
QObject* MakeCombo(QWidget* parent);
QObject* MakeEditableCombo(QWidget* parent);
std::span<const PropertyEntry> ListProperties();
bool IsItemList(const QObject* object);
// Appends the items with the list's updates and signals held, as one refill.
void AppendItems(QObject& list, const QStringList& items);
// The items of a list value (一覧, 追加): "、" and "，" are commas; split at line breaks
// when there is one, else at commas; each piece with its separator escapes decoded.
QStringList ListValuePieces(QString value);
void ClearItems(QObject& list);
// False when the index names no item.
bool RemoveItem(QObject& list, int index);
void SelectItem(QObject& list, int index);
// The index of the first item that begins with the text, letter case aside; -1.
int FindItemByPrefix(QObject& list, const QString& prefix);
std::optional<QString> ListText(QWidget& widget);
bool SetListText(QWidget& widget, const QString& value);
void WatchListControl(VornWindow& window, QObject* control);

// ---- Item commands (gui/item_commands.cpp) ---------------------------------------

// 追加, 挿入, クリア and 戻.
std::span<const HandlerEntry> ItemCommands();
// The item form of 消せ (リスト1の2): the item part is evaluated, counted from 0.
void DeleteItem(Runtime& rt, QObject& object, const QString& itemPart);

// ---- Shared by the common table and the window -----------------------------------

// The text the common 内容 and the default property read, for the kinds that have
// one (text, selected item); nothing for other widgets.
std::optional<QString> ControlText(QWidget& widget);
// Writes it; false for widgets without such a text.
bool SetControlText(QWidget& widget, const QString& text);
// The window held, while it is still a whole window: signals and events that come
// while it is being destroyed find none.
VornWindow* LiveWindow(const QPointer<QObject>& window);
// Connects the kind's own signals to its event procedures on the window.
void WatchStandardControl(VornWindow& window, QObject* control);

}  // namespace vorn
