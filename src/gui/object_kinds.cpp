/*
 * Holds the fixed tables of control kinds and window kinds, and resolves script names or ids to
 * their rows. Names match by prefix in table order, so text such as ボタン1 reaches its kind with the
 * number still attached, and the first fitting row wins. Rows point at maker functions, two of
 * them defined here, which build a widget or timer under a given parent.
 */
#include "gui/object_kinds.h"

#include <QPushButton>
#include <QTimer>

#include "gui/simple_controls.h"
#include "gui/standard_controls.h"

namespace vorn {

namespace {

QObject* MakeButton(QWidget* parent) {
    auto* button = new QPushButton(parent);
    // Template sizes are exact pixels, below what the style would ask for.
    button->setMinimumSize(0, 0);
    // Inside a QDialog a button is auto-default unless told otherwise, and Enter could then click
    // it.
    button->setAutoDefault(false);
    return button;
}

QObject* MakeTimer(QWidget* parent) {
    auto* timer = new QTimer(parent);
    // Nothing starts the timer here; once started, Qt would fire a zero interval whenever its
    // event loop is free.
    timer->setInterval(0);
    return timer;
}

// A name that begins with another row's name must stand before that row. The first row also serves
// as KindOf's fallback, so moving it changes what an unlisted id yields.
constexpr ObjectKind kKinds[] = {
    {KindId::Button, u"ボタン", u"ボタン", 65, 25, u"ボタン", MakeButton, 0},
    {KindId::Text, u"テキスト", u"テキスト", 65, 18, nullptr, MakeTextBox, 0},
    {KindId::TextArea, u"文章テキスト", u"文章テキスト", 65, 57, nullptr, MakeTextArea, 0},
    {KindId::Picture, u"ピクチャー", u"ピクチャー", 65, 49, nullptr, MakePicture, 0},
    {KindId::Image, u"イメージ", u"イメージ", 73, 49, nullptr, MakeImage, 0},
    {KindId::Label, u"ラベル", u"ラベル", 65, 12, u"ラベル", MakeLabel, 0},
    {KindId::Combo, u"選択リスト", u"選択リスト", 65, 20, nullptr, MakeCombo, 0},
    {KindId::ComboEdit, u"入力選択リスト", u"入力選択リスト", 65, 20, nullptr, MakeEditableCombo,
     0},
    {KindId::VerticalScroll, u"縦スクロールバー", u"縦スクロールバー", 17, 65, nullptr,
     MakeVerticalScroll, 0},
    {KindId::HorizontalScroll, u"横スクロールバー", u"横スクロールバー", 73, 17, nullptr,
     MakeHorizontalScroll, 0},
    {KindId::Check, u"チェック", u"チェック", 65, 17, u"チェック", MakeCheck, 0},
    {KindId::Option, u"オプション", u"オプション", 73, 17, u"オプション", MakeOption, 0},
    // Before リスト, so that リストビュー1 is a list view.
    {KindId::ListView, u"リストビュー", u"リストビュー", 0, 0, nullptr, nullptr, 1},
    {KindId::List, u"リスト", u"リスト", 65, 18, nullptr, MakeList, 0},
    {KindId::Frame, u"フレーム", u"フレーム", 73, 33, u"フレーム", MakeFrame, 0},
    {KindId::Shape, u"シェイプ", u"形", 17, 17, nullptr, MakeShape, 0},
    {KindId::Line, u"ライン", u"ライン", 1, 16, nullptr, MakeLine, 0},
    {KindId::Extension, u"拡張オブジェクト", u"拡張オブジェクト", 0, 0, nullptr, nullptr, 0},
    {KindId::Toolbar, u"ツールバー", u"ツールバー", 0, 0, nullptr, nullptr, 3},
    {KindId::Progress, u"プロセスバー", u"プロセスバー", 0, 0, nullptr, nullptr, 4},
    {KindId::TreeView, u"ツリービュー", u"ツリービュー", 0, 0, nullptr, nullptr, 2},
    {KindId::StatusBar, u"ステータスバー", u"ステータスバー", 0, 0, nullptr, nullptr, 7},
    {KindId::Tab, u"タブ", u"タブ", 0, 0, nullptr, nullptr, 6},
    {KindId::Slider, u"スライダ", u"スライダ", 0, 0, nullptr, nullptr, 5},
    {KindId::RichText, u"拡張テキスト", u"拡張テキスト", 0, 0, nullptr, nullptr, 12},
    {KindId::Browser, u"ブラウザ", u"ブラウザ", 0, 0, nullptr, nullptr, 8},
    {KindId::Grid, u"表", u"表", 0, 0, nullptr, nullptr, 11},
    {KindId::Turtle, u"カメ", u"カメ", 32, 32, nullptr, nullptr, 0},
    {KindId::Timer, u"タイマー", u"タイマー", 0, 0, nullptr, MakeTimer, 0},
};

// None of these names begins with another, so their order does not affect matching.
constexpr WindowKind kWindowKinds[] = {
    {u"ウィンドウ", 0},       {u"固定ウィンドウ", 1},       {u"縁無しウィンドウ", 2},
    {u"ツールウィンドウ", 3}, {u"固定ツールウィンドウ", 4}, {u"フルスクリーン", 5},
};

bool StartsWith(const QString& text, const char16_t* prefix) {
    return text.startsWith(QStringView(prefix));
}

}  // namespace

std::span<const ObjectKind> ObjectKinds() {
    return kKinds;
}

const ObjectKind* KindOfName(const QString& text, bool creation) {
    // The flag matters for the Shape row alone, whose two names are シェイプ and 形; elsewhere both are
    // the same.
    for (const ObjectKind& kind : kKinds)
        if (StartsWith(text, creation ? kind.creationName : kind.name)) return &kind;
    return nullptr;
}

const ObjectKind& KindOf(KindId id) {
    for (const ObjectKind& kind : kKinds)
        if (kind.id == id) return kind;
    return kKinds[0];
}

std::span<const WindowKind> WindowKinds() {
    return kWindowKinds;
}

const WindowKind* WindowKindOfName(const QString& text) {
    // 固定ウィンドウ2 does not begin with ウィンドウ, so it passes the first row and stops at the second,
    // numbered 1.
    for (const WindowKind& kind : kWindowKinds)
        if (StartsWith(text, kind.name)) return &kind;
    return nullptr;
}

}  // namespace vorn
