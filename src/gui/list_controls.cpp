// List boxes and the two combo boxes: the widgets, the property table they share,
// refilling, and their events. Also the dispatch of the texts and the signals of the
// standard controls that the common table and the window ask for.

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QDropEvent>
#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QScrollBar>
#include <functional>

#include "core/number_text.h"
#include "gui/object_kinds.h"
#include "gui/object_model.h"
#include "gui/property_table.h"
#include "gui/standard_controls.h"
#include "gui/vorn_window.h"
#include "language/sentence.h"

namespace vorn {

// The pieces of a list value: "、" and "，" are commas, the value is split at its line
// breaks when it has one and at its commas otherwise, and each piece is unescaped.
QStringList ListValuePieces(QString value) {
    value.replace(u'、', u',');
    value.replace(u'，', u',');
    const QStringList raw = value.contains(QStringLiteral("\r\n"))
                                ? value.split(QStringLiteral("\r\n"))
                                : value.split(u',');
    QStringList pieces;
    pieces.reserve(raw.size());
    for (const QString& piece : raw)
        pieces.append(UnescapeSeparators(piece));
    return pieces;
}

namespace {

// Set while the program writes an editable combo's text, whose が変化 then runs as
// it does for typing; choosing an item from the list is a click, not a change.
constexpr char kTextWrite[] = "vornelia-text-write";

// A list box or a combo box, seen as the list of items both are.
class ItemList {
  public:
    explicit ItemList(QObject& object)
        : list_(qobject_cast<QListWidget*>(&object)), combo_(qobject_cast<QComboBox*>(&object)) {}

    bool valid() const { return list_ || combo_; }
    int count() const { return list_ ? list_->count() : combo_->count(); }
    QString item(int i) const { return list_ ? list_->item(i)->text() : combo_->itemText(i); }
    int current() const { return list_ ? list_->currentRow() : combo_->currentIndex(); }

    void select(int index) {
        if (index < -1 || index >= count()) return;
        if (list_) {
            list_->setCurrentRow(index);
            if (index < 0) list_->clearSelection();
        } else {
            combo_->setCurrentIndex(index);
        }
    }

    // One refill: the widget neither repaints nor signals until it is over, and a
    // combo keeps its choice (none, until the program or the user makes one).
    void append(const QStringList& items) {
        QWidget* widget = list_ ? static_cast<QWidget*>(list_) : static_cast<QWidget*>(combo_);
        const QSignalBlocker quiet(widget);
        widget->setUpdatesEnabled(false);
        if (list_) {
            list_->addItems(items);
        } else {
            const int chosen = combo_->currentIndex();
            const QString typed = combo_->currentText();
            combo_->addItems(items);
            if (chosen < 0) combo_->setCurrentIndex(-1);
            if (combo_->isEditable()) combo_->setEditText(typed);
        }
        widget->setUpdatesEnabled(true);
    }

    void clear() {
        const QSignalBlocker quiet(list_ ? static_cast<QObject*>(list_) : combo_);
        if (list_) {
            list_->clear();
        } else {
            const QString typed = combo_->currentText();
            combo_->clear();
            if (combo_->isEditable()) combo_->setEditText(typed);
        }
    }

    bool remove(int index) {
        if (index < 0 || index >= count()) return false;
        if (list_) {
            const QSignalBlocker quiet(list_);
            const bool wasCurrent = list_->currentRow() == index;
            delete list_->takeItem(index);
            // The removed item's selection does not pass to its neighbour.
            if (wasCurrent) {
                list_->setCurrentRow(-1);
                list_->clearSelection();
            }
        } else {
            const QSignalBlocker quiet(combo_);
            const bool wasCurrent = combo_->currentIndex() == index;
            combo_->removeItem(index);
            if (wasCurrent) combo_->setCurrentIndex(-1);
        }
        return true;
    }

    QString text() const {
        if (combo_) return combo_->currentText();
        const int row = list_->currentRow();
        return row >= 0 ? list_->item(row)->text() : QString();
    }

    void setText(const QString& text) {
        if (combo_ && combo_->isEditable()) {
            combo_->setProperty(kTextWrite, true);
            combo_->setEditText(text);
            combo_->setProperty(kTextWrite, false);
            return;
        }
        // A list without typing can only show one of its items.
        for (int i = 0; i < count(); ++i)
            if (item(i) == text) return select(i);
    }

    QListWidget* list() const { return list_; }

  private:
    QListWidget* list_;
    QComboBox* combo_;
};

// Double clicks on the items' area (or on a combo) run the double click phrase.
class DoubleClicks : public QObject {
  public:
    DoubleClicks(QObject* control, std::function<void()> run)
        : QObject(control), run_(std::move(run)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonDblClick) run_();
        return false;
    }

  private:
    std::function<void()> run_;
};

QObject* MakeComboBox(QWidget* parent, bool editable) {
    auto* combo = new QComboBox(parent);
    combo->setMinimumSize(0, 0);
    combo->setEditable(editable);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setCurrentIndex(-1);
    return combo;
}

QString AllItems(PropertyContext& c) {
    const ItemList items(c.object);
    QStringList texts;
    texts.reserve(items.count());
    for (int i = 0; i < items.count(); ++i)
        texts.append(items.item(i));
    return texts.join(u',');
}

void Refill(PropertyContext& c) {
    ItemList items(c.object);
    items.clear();
    items.append(ListValuePieces(c.text()));
}

int IndexOf(PropertyContext& c) {
    return static_cast<int>(std::clamp(ToNumber(c.text()), -2.0, 2147483647.0));
}

const PropertyEntry kListProperties[] = {
    {u"数", [](PropertyContext& c) { return Number(ItemList(c.object).count()); }, nullptr},
    {u"番号", [](PropertyContext& c) { return Number(ItemList(c.object).current()); },
     [](PropertyContext& c) { ItemList(c.object).select(IndexOf(c)); }},
    // The lists stay in the order their items came.
    {u"ソート", [](PropertyContext&) { return Flag(false); }, [](PropertyContext&) {}},
    {u"一覧", AllItems, Refill},
    {u"追加", nullptr, [](PropertyContext& c) { ItemList(c.object).append({c.text()}); }},
    {u"削除", nullptr, [](PropertyContext& c) { ItemList(c.object).remove(IndexOf(c)); }},
};

}  // namespace

QObject* MakeList(QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setMinimumSize(0, 0);
    list->setAcceptDrops(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Items of one height make filling a long list cheap.
    list->setUniformItemSizes(true);
    return list;
}

QObject* MakeCombo(QWidget* parent) {
    return MakeComboBox(parent, false);
}

QObject* MakeEditableCombo(QWidget* parent) {
    return MakeComboBox(parent, true);
}

PropertyTable ListProperties() {
    return kListProperties;
}

bool IsItemList(const QObject* object) {
    return qobject_cast<const QListWidget*>(object) || qobject_cast<const QComboBox*>(object);
}

void AppendItems(QObject& list, const QStringList& items) {
    ItemList(list).append(items);
}

void ClearItems(QObject& list) {
    ItemList(list).clear();
}

bool RemoveItem(QObject& list, int index) {
    return ItemList(list).remove(index);
}

void SelectItem(QObject& list, int index) {
    ItemList(list).select(index);
}

int FindItemByPrefix(QObject& list, const QString& prefix) {
    const ItemList items(list);
    for (int i = 0; i < items.count(); ++i)
        if (items.item(i).startsWith(prefix, Qt::CaseInsensitive)) return i;
    return -1;
}

std::optional<QString> ListText(QWidget& widget) {
    const ItemList items(widget);
    if (!items.valid()) return std::nullopt;
    return items.text();
}

bool SetListText(QWidget& widget, const QString& value) {
    ItemList items(widget);
    if (!items.valid()) return false;
    items.setText(value);
    return true;
}

void WatchListControl(VornWindow& window, QObject* control) {
    const ObjectData* data = DataOf(control);
    if (!data) return;
    const QString kind = QString::fromUtf16(data->kind->name);
    const int16_t number = data->number;
    const QPointer<QObject> guard(control);
    const QPointer<QObject> windowGuard(&window);
    auto run = [windowGuard, kind, number, guard](const QString& phrase) {
        const ObjectData* current = DataOf(guard);
        VornWindow* live = LiveWindow(windowGuard);
        if (live && guard && current && !current->deleted)
            live->RunEvent(kind, number, phrase, guard);
    };
    // A click is a choice of an item, by the user or by the program.
    auto chosen = [run](int index) {
        if (index >= 0) run(QStringLiteral("をクリック"));
    };
    if (auto* list = qobject_cast<QListWidget*>(control)) {
        QObject::connect(list, &QListWidget::currentRowChanged, &window, chosen);
        list->viewport()->installEventFilter(
            new DoubleClicks(list, [run] { run(QStringLiteral("をダブルクリック")); }));
        QObject::connect(list->verticalScrollBar(), &QScrollBar::valueChanged, &window,
                         [run] { run(QStringLiteral("を移動")); });
        return;
    }
    auto* combo = qobject_cast<QComboBox*>(control);
    if (!combo) return;
    QObject::connect(combo, &QComboBox::currentIndexChanged, &window, chosen);
    auto* doubleClicks =
        new DoubleClicks(combo, [run] { run(QStringLiteral("をダブルクリック")); });
    combo->installEventFilter(doubleClicks);
    if (QLineEdit* edit = combo->lineEdit()) edit->installEventFilter(doubleClicks);
    if (QLineEdit* edit = combo->lineEdit()) {
        QObject::connect(edit, &QLineEdit::textEdited, &window,
                         [run] { run(QStringLiteral("が変化")); });
        const QPointer<QComboBox> comboGuard(combo);
        QObject::connect(combo, &QComboBox::editTextChanged, &window, [run, comboGuard] {
            if (comboGuard && comboGuard->property(kTextWrite).toBool())
                run(QStringLiteral("が変化"));
        });
    }
}

// ---- The standard controls together ---------------------------------------------------

namespace {

// Files dragged onto a text or a list are the control's: it takes them as a copy and
// runs its drop procedure; other data is the widget's own to take.
class FileDrops : public QObject {
  public:
    FileDrops(VornWindow& window, QObject* control)
        : QObject(control), window_(&window), control_(control) {}

    bool eventFilter(QObject*, QEvent* event) override {
        const ObjectData* data = DataOf(control_);
        VornWindow* window = LiveWindow(window_);
        if (!window || !data || data->deleted) return false;
        switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                auto* drag = static_cast<QDropEvent*>(event);
                if (DroppedPaths(drag->mimeData()).isEmpty()) return false;
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
                return true;
            }
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(event);
                const QStringList files = DroppedPaths(drop->mimeData());
                if (files.isEmpty()) return false;
                drop->setDropAction(Qt::CopyAction);
                drop->accept();
                window->DropOnControl(control_, files);
                return true;
            }
            default:
                return false;
        }
    }

  private:
    QPointer<QObject> window_;
    QPointer<QObject> control_;
};

}  // namespace

VornWindow* LiveWindow(const QPointer<QObject>& window) {
    return qobject_cast<VornWindow*>(window.data());
}

void WatchFileDrops(VornWindow& window, QObject* control) {
    auto* drops = new FileDrops(window, control);
    control->installEventFilter(drops);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(control))
        area->viewport()->installEventFilter(drops);
}

std::optional<QString> ControlText(QWidget& widget) {
    if (std::optional<QString> text = TextBoxText(widget)) return text;
    return ListText(widget);
}

bool SetControlText(QWidget& widget, const QString& text) {
    return SetTextBoxText(widget, text) || SetListText(widget, text);
}

void WatchStandardControl(VornWindow& window, QObject* control) {
    if (IsTextBox(control)) WatchTextControl(window, control);
    if (IsItemList(control)) WatchListControl(window, control);
    if (IsTextBox(control) || qobject_cast<QListWidget*>(control)) WatchFileDrops(window, control);
}

}  // namespace vorn
