// The commands that put items into objects or take them out: 追加 (add), 挿入 (insert
// into a text), クリア (clear an object, the random generator or the last error), 戻
// (undo a text's last edit), and the item form of 消せ (リスト1の2).

#include <QDateTime>
#include <QPointer>
#include <QStringList>

#include "core/errors.h"
#include "core/number_text.h"
#include "core/runtime.h"
#include "core/text_helpers.h"
#include "gui/object_data.h"
#include "gui/object_kinds.h"
#include "gui/object_model.h"
#include "gui/standard_controls.h"
#include "gui/vorn_window.h"
#include "language/sentence.h"
#include "language/values.h"
#include "run/command_dispatch.h"

namespace vorn {

namespace {

void Add(Runtime& rt);
void Insert(Runtime& rt);
void Clear(Runtime& rt);
void Back(Runtime& rt);

const HandlerEntry kItemCommands[] = {
    {18, Add},      // 追加, ついか
    {208, Insert},  // 挿入, そうにゅう
    {210, Back},    // 戻
    {603, Clear},   // クリア
};

const QString kNo = QStringLiteral("の");

GuiObjects* ModelOrReport(Runtime& rt) {
    GuiObjects* model = Model(rt);
    if (!model) ReportNotAvailable(rt, QStringLiteral("ウィンドウ"));
    return model;
}

// ---- 追加 ------------------------------------------------------------------------------

// What one add operation receives besides the value.
struct AddArguments {
    QString position;  // the evaluated text after the target's "の", or ""
    QString with;      // the evaluated で-argument
    QString as;        // the として-argument
};

// The add operation of the object's kind; false when it failed and adding must stop.
bool AddToObject(Runtime& rt, QObject& object, const QString& value, const AddArguments&) {
    const ObjectData* data = DataOf(&object);
    if (!data) return true;
    if (IsItemList(&object)) {
        // A piece of a whole list arrives decoded, so a comma in it stays inside its item.
        if (!value.contains(QStringLiteral("\r\n"))) {
            AppendItems(object, {value});
            return true;
        }
        AppendItems(object, value.split(QStringLiteral("\r\n")));
        SelectItem(object, 0);
        return true;
    }
    switch (data->kind->id) {
        case KindId::ListView:
        case KindId::TreeView:
        case KindId::Toolbar:
        case KindId::Tab:
        case KindId::StatusBar:
        case KindId::Grid:
            ReportNotAvailable(rt, QString::fromUtf16(data->kind->name) + QStringLiteral("の追加"));
            return false;
        default:
            // Kinds without items take nothing.
            return true;
    }
}

void Add(Runtime& rt) {
    QStringList slots{QStringLiteral("で"), QStringLiteral("として")};
    ExtractParticleArgs(rt, slots);
    AddArguments arguments;
    arguments.with = ValueOf(rt, slots[0]);
    arguments.as = slots[1];
    const QString target = rt.ArgHe;
    if (target == QStringLiteral("タスクトレイ")) {
        ReportNotAvailable(rt, target);
        return;
    }
    GuiObjects* model = ModelOrReport(rt);
    if (!model) return;
    const qsizetype no = target.size() > 1 ? FindOutside(target, kNo, 1) : -1;
    QObject* object = model->Find(no >= 0 ? target.left(no) : target, false);
    if (!object) return;
    if (no >= 0) arguments.position = ValueOf(rt, target.mid(no + 1));
    const QString wholeList = QStringLiteral("の一覧");
    if (!rt.ArgWo.endsWith(wholeList)) {
        const QString value = ValueOf(rt, rt.ArgWo);
        // A value of one line given to a list is a list of items, as 「あ、い、う」 is
        // three and 「あ{**}い」 the one item あ,い.
        if (IsItemList(object) && !value.contains(QStringLiteral("\r\n"))) {
            AppendItems(*object, ListValuePieces(value));
            return;
        }
        AddToObject(rt, *object, value, arguments);
        return;
    }
    const QString list = ValueOf(rt, DropLast(rt.ArgWo, wholeList.size()));
    const QPointer<QObject> guard(object);
    for (const QString& piece : ListValuePieces(list))
        if (!guard || !AddToObject(rt, *guard, piece, arguments)) return;
}

// ---- 挿入, 戻 ------------------------------------------------------------------------------

void Insert(Runtime& rt) {
    GuiObjects* model = ModelOrReport(rt);
    if (!model) return;
    QObject* object = model->Find(rt.ArgHe, true);
    if (!object || !IsTextBox(object)) return;
    const QPointer<QObject> guard(object);
    const QString value = ValueOf(rt, rt.ArgWo);
    if (guard) InsertIntoText(*guard, value);
}

void Back(Runtime& rt) {
    GuiObjects* model = ModelOrReport(rt);
    if (!model) return;
    QObject* object = model->Find(rt.ArgWo, true);
    if (!object) return;
    // Going back a page is the browser's, which is not made yet (so never found).
    if (rt.ArgHe == QStringLiteral("元")) UndoText(*object);
}

// ---- クリア ----------------------------------------------------------------------------------

void ClearObject(Runtime& rt, QObject& object) {
    if (IsItemList(&object)) {
        ClearItems(object);
        return;
    }
    // Windows and picture boxes lose their drawing, which is the graphics side's.
    if (qobject_cast<VornWindow*>(&object)) {
        ReportNotAvailable(rt, QStringLiteral("絵のクリア"));
        return;
    }
    const ObjectData* data = DataOf(&object);
    if (!data) return;
    switch (data->kind->id) {
        case KindId::Picture:
            ReportNotAvailable(rt, QStringLiteral("絵のクリア"));
            return;
        case KindId::ListView:
        case KindId::TreeView:
        case KindId::Toolbar:
        case KindId::Tab:
        case KindId::StatusBar:
            ReportNotAvailable(rt,
                               QString::fromUtf16(data->kind->name) + QStringLiteral("のクリア"));
            return;
        default:
            // Nothing to clear on a button, a label, a text …
            return;
    }
}

void Clear(Runtime& rt) {
    const QString what = rt.ArgWo;
    if (what.isEmpty()) {
        // The drawing surface is the graphics side's.
        ReportNotAvailable(rt, QStringLiteral("絵のクリア"));
        return;
    }
    if (what == QStringLiteral("乱数")) {
        rt.Random.seed(static_cast<std::mt19937::result_type>(QDateTime::currentMSecsSinceEpoch()));
        return;
    }
    if (what == QStringLiteral("エラー")) {
        rt.LastErrorNumber = 0;
        rt.LastErrorMessage.clear();
        return;
    }
    GuiObjects* model = ModelOrReport(rt);
    if (!model) return;
    if (QObject* object = model->Find(what, true)) ClearObject(rt, *object);
}

}  // namespace

// ---- 消せ of an item -------------------------------------------------------------------------

void DeleteItem(Runtime& rt, QObject& object, const QString& itemPart) {
    if (!IsItemList(&object)) {
        const ObjectData* data = DataOf(&object);
        if (data && (data->kind->id == KindId::ListView || data->kind->id == KindId::TreeView))
            ReportNotAvailable(rt, QString::fromUtf16(data->kind->name) + QStringLiteral("の項目"));
        return;
    }
    const QPointer<QObject> guard(&object);
    const double index = ToNumber(ValueOf(rt, itemPart));
    if (guard && index >= 0 && index < 2147483647.0) RemoveItem(*guard, static_cast<int>(index));
}

std::span<const HandlerEntry> ItemCommands() {
    return kItemCommands;
}

}  // namespace vorn
