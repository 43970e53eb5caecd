// The window's property table and how windows are styled, shown and shown modally.

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QThread>
#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "gui/pictures.h"
#include "gui/property_table.h"
#include "gui/vorn_window.h"

namespace vorn {

namespace {

// The cast is unchecked, so this table may only be used with a context whose object is a
// VornWindow.
VornWindow& WindowIn(PropertyContext& c) {
    return static_cast<VornWindow&>(c.object);
}

// Qt keeps the state as a set of flags, and a window minimised while maximised can carry both.
// Testing the minimised flag first makes such a window report 最小化.
QString StateName(const QWidget& w) {
    if (w.windowState() & Qt::WindowMinimized) return QStringLiteral("最小化");
    if (w.windowState() & Qt::WindowMaximized) return QStringLiteral("最大化");
    return QStringLiteral("標準");
}

// Returns false for any other text and leaves the window alone. The 大きさ property relies on this to
// go on and read its value as a pair of numbers.
bool SetState(QWidget& w, const QString& state) {
    if (state == QStringLiteral("最大化"))
        w.setWindowState(Qt::WindowMaximized);
    else if (state == QStringLiteral("最小化"))
        w.setWindowState(Qt::WindowMinimized);
    else if (state == QStringLiteral("標準"))
        w.setWindowState(Qt::WindowNoState);
    else
        return false;
    return true;
}

// The frame around the inner area (caption and borders), where the platform has one.
QSize FrameExtra(const QWidget& w) {
    return w.frameGeometry().size() - w.size();
}

// The sizes scripts give here count the frame, while Qt's resize does not, so the frame is taken
// off first. With a frame 16 wide and 39 high, an outer 400 x 300 becomes an inner 384 x 261.
void ResizeOuter(VornWindow& w, int width, int height) {
    const QSize extra = FrameExtra(w);
    // An outer size smaller than the frame itself gives an inner size of 0, not a negative one.
    const QSize inner(std::max(0, width - extra.width()), std::max(0, height - extra.height()));
    // ApplyWindowStyle pins styles 1 and 4 with equal minimum and maximum sizes. A plain resize
    // would be held to the old size, so the pin itself has to be moved.
    if (w.styleCode == 1 || w.styleCode == 4)
        w.setFixedSize(inner);
    else
        w.resize(inner);
}

void ResizeInner(VornWindow& w, int width, int height) {
    if (w.styleCode == 1 || w.styleCode == 4)
        w.setFixedSize(width, height);
    else
        w.resize(width, height);
}

// The available area leaves out space the desktop reserves, such as a taskbar. The fixed rectangle
// only serves when Qt knows no screen.
QRect ScreenArea(const QWidget& w) {
    const QScreen* screen = w.screen() ? w.screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// An axis that is not asked for keeps its present position. Both the outer size and move() count
// the frame, so the two agree: on an area 1920 wide starting at 0, an outer width of 400 gives x =
// 760.
void CentreOnScreen(QWidget& w, bool horizontal, bool vertical) {
    const QRect area = ScreenArea(w);
    const QSize outer = w.frameGeometry().size();
    QPoint at = w.pos();
    // The area's own origin is added because a second screen need not start at 0.
    if (horizontal) at.setX(area.x() + (area.width() - outer.width()) / 2);
    if (vertical) at.setY(area.y() + (area.height() - outer.height()) / 2);
    w.move(at);
}

// Carries the three button fields over to the native flags, so a caller sets the field first. It
// starts from the present flags, which keeps others such as tool or stay-on-top.
void UpdateWindowFlags(VornWindow& w) {
    // Read before setWindowFlags, which hides the window; without the show() at the end a visible
    // window would vanish.
    const bool visible = w.isVisible();
    Qt::WindowFlags flags = w.windowFlags();
    flags.setFlag(Qt::CustomizeWindowHint, true);
    flags.setFlag(Qt::WindowMinimizeButtonHint, w.minimizeButton);
    flags.setFlag(Qt::WindowMaximizeButtonHint, w.maximizeButton);
    flags.setFlag(Qt::WindowSystemMenuHint, w.systemMenu);
    // The close button has no field of its own and follows the system menu.
    flags.setFlag(Qt::WindowCloseButtonHint, w.systemMenu);
    w.setWindowFlags(flags);
    if (visible) w.show();
}

// A window's position is held in twips as a 16-bit number (15 twips to a pixel): one
// beyond that cannot be set, and the window stays where it was.
bool FitsInTwips(int pixels) {
    // 2184 pixels make 32760 twips and fit, while 2185 make 32775 and do not.
    const long twips = std::lround(pixels * 15.0);
    return twips >= -32768 && twips <= 32767;
}

// Reads the title for both 名前 and 内容, which also write it, so the two names always give the same
// value.
QString WindowName(PropertyContext& c) {
    return WindowIn(c).windowTitle();
}

// Each row holds a name, a reader and a writer, and nullptr stands where a row supplies no such
// direction. The functions keep nothing themselves: the window and the value come from the
// context.
const PropertyEntry kWindowProperties[] = {
    {u"名前", WindowName,
     [](PropertyContext& c) { WindowIn(c).setWindowTitle(WidgetText(c.text())); }},
    {u"内容", WindowName,
     [](PropertyContext& c) { WindowIn(c).setWindowTitle(WidgetText(c.text())); }},
    {u"横", [](PropertyContext& c) { return Number(WindowIn(c).x()); },
     [](PropertyContext& c) {
         if (IsCentre(c)) return CentreOnScreen(WindowIn(c), true, false);
         WindowIn(c).move(Int16Of(c.value->number), WindowIn(c).y());
     }},
    {u"縦", [](PropertyContext& c) { return Number(WindowIn(c).y()); },
     [](PropertyContext& c) {
         if (IsCentre(c)) return CentreOnScreen(WindowIn(c), false, true);
         WindowIn(c).move(WindowIn(c).x(), Int16Of(c.value->number));
     }},
    {u"幅", [](PropertyContext& c) { return Number(WindowIn(c).frameGeometry().width()); },
     [](PropertyContext& c) {
         // The present outer height is passed back in, so ResizeOuter takes the frame off both
         // sides and the height stays as it was.
         ResizeOuter(WindowIn(c), Int16Of(c.value->number), WindowIn(c).frameGeometry().height());
     }},
    {u"高さ", [](PropertyContext& c) { return Number(WindowIn(c).frameGeometry().height()); },
     [](PropertyContext& c) {
         ResizeOuter(WindowIn(c), WindowIn(c).frameGeometry().width(), Int16Of(c.value->number));
     }},
    {u"中の幅", [](PropertyContext& c) { return Number(WindowIn(c).width()); },
     [](PropertyContext& c) {
         ResizeInner(WindowIn(c), Int16Of(c.value->number), WindowIn(c).height());
     }},
    {u"幅２", [](PropertyContext& c) { return Number(WindowIn(c).width()); }, nullptr},
    {u"中の高さ", [](PropertyContext& c) { return Number(WindowIn(c).height()); },
     [](PropertyContext& c) {
         ResizeInner(WindowIn(c), WindowIn(c).width(), Int16Of(c.value->number));
     }},
    {u"高さ２", [](PropertyContext& c) { return Number(WindowIn(c).height()); }, nullptr},
    {u"位置", [](PropertyContext& c) { return Pair(WindowIn(c).x(), WindowIn(c).y()); },
     [](PropertyContext& c) {
         if (IsCentre(c)) return CentreOnScreen(WindowIn(c), true, true);
         int x = 0;
         int y = 0;
         // Both coordinates must pass before anything moves: for (100, 3000) the second makes
         // 45000 twips, so x does not change either.
         if (PairOf(c.rt(), c.value->raw, x, y) && FitsInTwips(x) && FitsInTwips(y))
             WindowIn(c).move(x, y);
     }},
    {u"大きさ",
     [](PropertyContext& c) {
         const QSize outer = WindowIn(c).frameGeometry().size();
         return Pair(outer.width(), outer.height());
     },
     [](PropertyContext& c) {
         // The value may be a state word such as 最大化 as well as a pair, and a recognised word ends
         // the work here.
         if (SetState(WindowIn(c), c.text())) return;
         int width = 0;
         int height = 0;
         if (PairOf(c.rt(), c.value->raw, width, height)) ResizeOuter(WindowIn(c), width, height);
     }},
    {u"中の大きさ",
     [](PropertyContext& c) { return Pair(WindowIn(c).width(), WindowIn(c).height()); },
     [](PropertyContext& c) {
         int width = 0;
         int height = 0;
         if (PairOf(c.rt(), c.value->raw, width, height)) ResizeInner(WindowIn(c), width, height);
     }},
    {u"状態", [](PropertyContext& c) { return StateName(WindowIn(c)); },
     [](PropertyContext& c) { SetState(WindowIn(c), c.text()); }},
    {u"アイコン", [](PropertyContext& c) { return WindowIn(c).iconFile; },
     [](PropertyContext& c) {
         // The whole text is kept for reading back, even when no picture loads from it. Only the
         // part before the first separator names the file: "a.ico,2" loads a.ico.
         WindowIn(c).iconFile = c.text();
         const QString file = c.text().section(QRegularExpression(QStringLiteral("[，、,]")), 0, 0);
         bool ok = false;
         const QImage image = file.isEmpty() ? QImage() : LoadPictureFile(file, &ok);
         // ok stays false for an empty name, so the window then keeps the icon it has.
         if (ok) WindowIn(c).setWindowIcon(QIcon(QPixmap::fromImage(image)));
     }},
    {u"再描画", [](PropertyContext& c) { return Flag(WindowIn(c).keepsDrawing); },
     [](PropertyContext& c) { WindowIn(c).keepsDrawing = c.value->number != 0; }},
    {u"オブジェクト再描画", nullptr,
     [](PropertyContext& c) { WindowIn(c).clipsControls = c.value->number != 0; }},
    {u"描画モード", [](PropertyContext& c) { return Number(WindowIn(c).drawingMode); },
     [](PropertyContext& c) { WindowIn(c).drawingMode = c.number(); }},
    {u"描画スタイル", [](PropertyContext& c) { return Number(WindowIn(c).drawingStyle); },
     [](PropertyContext& c) { WindowIn(c).drawingStyle = c.number(); }},
    {u"変形", nullptr,
     [](PropertyContext& c) {
         // The shape comes from the window's picture, which the drawing side makes.
         if (c.number() == 1) return ReportNotAvailable(c.rt(), QStringLiteral("変形"));
         // Any value but 1 arrives here and gives the window back its full rectangle.
         WindowIn(c).shaped = false;
         WindowIn(c).clearMask();
     }},
    {u"位置固定", [](PropertyContext& c) { return Flag(WindowIn(c).fixedPosition); }, nullptr},
    {u"座標",
     [](PropertyContext& c) {
         return WindowIn(c).pointScale ? QStringLiteral("印刷用") : QStringLiteral("標準");
     },
     [](PropertyContext& c) {
         // Any other word matches neither test and leaves the scale as it is.
         if (c.text() == QStringLiteral("標準")) WindowIn(c).pointScale = false;
         if (c.text() == QStringLiteral("印刷用")) WindowIn(c).pointScale = true;
     }},
    {u"タスクバー表示", [](PropertyContext& c) { return Flag(WindowIn(c).taskbarButton); },
     [](PropertyContext& c) { WindowIn(c).taskbarButton = c.value->number != 0; }},
    {u"最小化", nullptr,
     [](PropertyContext& c) {
         ReportErrorText(c.rt(), QStringLiteral("「最小化ボタン」設定項目を利用してください"),
                         kStyleInformation);
     }},
    {u"最小化ボタン", [](PropertyContext& c) { return Flag(WindowIn(c).minimizeButton); },
     [](PropertyContext& c) {
         // The field is written first because UpdateWindowFlags builds the flags from it.
         WindowIn(c).minimizeButton = c.value->number != 0;
         UpdateWindowFlags(WindowIn(c));
     }},
    {u"最大化ボタン", [](PropertyContext& c) { return Flag(WindowIn(c).maximizeButton); },
     [](PropertyContext& c) {
         WindowIn(c).maximizeButton = c.value->number != 0;
         UpdateWindowFlags(WindowIn(c));
     }},
    {u"システムメニュー", [](PropertyContext& c) { return Flag(WindowIn(c).systemMenu); },
     [](PropertyContext& c) {
         WindowIn(c).systemMenu = c.value->number != 0;
         UpdateWindowFlags(WindowIn(c));
     }},
    {u"表示", [](PropertyContext& c) { return Flag(!WindowIn(c).isHidden()); },
     [](PropertyContext& c) {
         const bool show = c.value->number != 0;
         WindowIn(c).hiddenByProgram = !show;
         if (show)
             ShowWindowOnScreen(WindowIn(c));
         else
             WindowIn(c).hide();
     }},
};

}  // namespace

PropertyTable WindowProperties() {
    return kWindowProperties;
}

// Sets the button fields afresh, so values a script wrote to them earlier are lost. The code is
// stored because later resizing and showing depend on it.
void ApplyWindowStyle(VornWindow& window, int styleCode) {
    window.styleCode = styleCode;
    Qt::WindowFlags flags = Qt::Window;
    // The style bits as the kinds table gives them (minimise, maximise, system menu).
    struct StyleBits {
        bool minimize, maximize, systemMenu;
    };
    constexpr StyleBits kBits[] = {{true, true, true}, {true, false, true},  {false, false, true},
                                   {true, true, true}, {false, false, true}, {false, false, true}};
    // The clamp keeps the index within the six rows. Style 1, for example, gets a minimise button
    // and a system menu but no maximise button.
    const StyleBits bits = kBits[std::clamp(styleCode, 0, 5)];
    window.minimizeButton = bits.minimize;
    window.maximizeButton = bits.maximize;
    window.systemMenu = bits.systemMenu;
    switch (styleCode) {
        case 2:
        case 5:
            flags = Qt::Window | Qt::FramelessWindowHint;
            break;
        case 3:
        case 4:
            flags = Qt::Tool;
            window.taskbarButton = false;
            break;
        default:
            break;
    }
    // This replaces the whole set of flags, stay-on-top included, and hides a visible window.
    // Showing it again is left to the caller.
    window.setWindowFlags(flags);
    // Frameless styles have no caption to carry buttons, so the button hints are not added to
    // them.
    if (styleCode != 2 && styleCode != 5) UpdateWindowFlags(window);
    if (styleCode == 1 || styleCode == 4) window.setFixedSize(window.size());
}

// Style 5 is the frameless style that fills the screen, so it is shown maximised.
void ShowWindowOnScreen(VornWindow& window) {
    window.hiddenByProgram = false;
    if (window.styleCode == 5)
        window.showMaximized();
    else
        window.show();
}

// Changing the flag hides the window, so one that was visible is shown again.
void SetTopmost(VornWindow& window, bool topmost) {
    const bool visible = window.isVisible();
    window.setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
    if (visible) window.show();
}

// Returns once the window is closed, hidden or destroyed, or when the run is asked to stop.
void ShowModal(GuiObjects& model, VornWindow& window) {
    Runtime& rt = model.runtime();
    // An event procedure may destroy the window during the wait. The pointer then turns null,
    // which is why the loop tests it before anything else.
    const QPointer<VornWindow> guard(&window);
    // Set before showing, because Qt does not apply a change of modality to a window already
    // visible.
    window.setWindowModality(Qt::ApplicationModal);
    ShowWindowOnScreen(window);
    // The statement waits here while the window's events run.
    while (guard && !guard->closed && guard->isVisible() && !rt.StopRequested) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents returns at once when nothing is pending, and the short sleep keeps the
        // wait from using a whole processor core.
        QThread::msleep(5);
    }
    // A window that was only hidden can be shown again later, and must not block the others then.
    if (guard) guard->setWindowModality(Qt::NonModal);
}

}  // namespace vorn
