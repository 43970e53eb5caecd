#pragma once
// The one window class of the language: the main window and every window a script
// makes. It turns the native events of itself and of its controls into the event
// procedures of the script (gui/events.cpp).

#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <optional>

#include "gui/object_data.h"

class QMimeData;

namespace vorn {

class GuiObjects;

class VornWindow : public QWidget {
    Q_OBJECT
  public:
    // With a host form the window is a panel filling that form (host-form mode).
    VornWindow(GuiObjects& model, bool isMain, QWidget* hostForm = nullptr);
    ~VornWindow() override;

    bool IsMain() const { return isMain_; }
    // The window's name (ウィンドウ２), empty for the main window, and its kind.
    QString tag;
    QString windowType;
    bool styled = false;
    int styleCode = 0;
    QString iconFile;
    bool fixedPosition = false;
    bool pointScale = false;  // 座標: 印刷用
    bool keepsDrawing = true;
    bool clipsControls = true;
    bool shaped = false;  // 変形: the shape of its picture
    int drawingMode = 13;
    int drawingStyle = 0;
    ObjectSettings settings;  // what the common properties keep (情報, colours …)
    QPointF drawingPosition;  // where new objects are placed
    // Set while the program itself closes the window (閉じる, the run's reset), which
    // 閉じない cannot cancel.
    bool closingByProgram = false;
    bool closed = false;
    bool hiddenByProgram = false;  // 表示 0 written: making objects does not show it
    // The style bits the kinds table gives, as the script reads and writes them.
    bool minimizeButton = true;
    bool maximizeButton = true;
    bool systemMenu = true;
    bool taskbarButton = true;
    // Guards: a mouse-move or timer procedure of this window is running.
    bool mouseMoveRunning = false;
    bool timerRunning = false;

    // The window's event for the phrase: its own name, then its kind (the bare phrase
    // on the main window). True when a procedure ran.
    bool RunWindowEvent(const QString& phrase);
    // A control's event: the specific procedure, then the kind-wide one.
    bool RunEvent(const QString& kindName, int16_t number, const QString& phrase, QObject* object);

    // Files dropped on a control: ドロップされたファイル, then its drop procedure.
    void DropOnControl(QObject* control, const QStringList& files);

    // Places the turtle's spot (the drawing position) in the middle of the inner area.
    void CentreDrawingPosition();
    // Controls made on this window send their native events here.
    void WatchControl(QObject* control);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    bool ControlEvent(QObject* control, QEvent* event);
    void WindowKeyDown(int virtualKey, int shiftState);
    void WindowKeyUp(int virtualKey, int shiftState);
    // True when a default or cancel button took the key.
    bool PressDialogButton(int virtualKey);
    void WindowFileDrop(const QStringList& files);
    void Queue(const QString& phrase);

    GuiObjects& model_;
    bool isMain_;
    bool paintQueued_ = false;
    bool resizeQueued_ = false;
    // The release that ends a double click is a button release, not another click.
    bool doubleClicked_ = false;
};

// The key name scripts see for a Windows virtual-key code and a shift state (1 Shift,
// 2 Ctrl, 4 Alt).
QString KeyName(int virtualKey, int shiftState);
// The Windows virtual-key code of a Qt key event; 0 when there is none.
int VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers, quint32 nativeVirtualKey);
int ShiftStateOf(Qt::KeyboardModifiers modifiers);
// The local files a drop carries (none for other data).
QStringList DroppedPaths(const QMimeData* mime);

}  // namespace vorn
