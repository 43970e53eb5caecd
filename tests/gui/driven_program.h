#pragma once
// Running a program whose objects a test then drives with simulated input: the program
// ends by showing 「準備」 and waiting, the test's drive runs inside that wait, and what
// the program wrote into 記録 tells which procedures ran.

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "core/runtime.h"
#include "engine/process_runtime.h"
#include "gui/object_model.h"
#include "language/values.h"
#include "platform/user_interface.h"
#include "vornelia/Vorn.h"

namespace vorn::driven {

// Boxes become lines of a list; nothing waits for a user.
class RecordingUi : public UserInterface {
  public:
    int ShowMessage(const QString& text, int, const QString&) override {
        shown.append(text);
        return kAnswerOk;
    }
    int ShowError(const QString& text, int, const QString&) override {
        shown.append(QStringLiteral("error: ") + text);
        return kAnswerOk;
    }
    std::optional<QString> AskText(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    void ProcessEvents() override { QCoreApplication::processEvents(); }
    QStringList shown;
};

inline Runtime& Rt() {
    return ProcessRuntime();
}

inline GuiObjects& TheModel() {
    return *Model(Rt());
}

inline QWidget* WidgetNamed(const QString& name) {
    return qobject_cast<QWidget*>(TheModel().Find(name, true));
}

// What the program wrote into 記録.
inline QString Record() {
    return ValueOf(Rt(), QStringLiteral("記録"));
}

// Runs the program, which ends by showing 「準備」 and waiting; `drive` then runs
// inside that wait, and the run is stopped after it unless it ended by itself.
inline QStringList RunDriven(const QString& program, const std::function<void()>& drive) {
    RecordingUi ui;
    vornelia::Vorn engine;
    engine.SetUserInterface(&ui);
    bool driven = false;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (driven) return;
        if (clock.elapsed() > 10000) {
            // A watchdog: a test that never reaches its wait must not hang.
            driven = true;
            engine.DoStop();
            return;
        }
        if (!ui.shown.contains(QStringLiteral("準備"))) return;
        driven = true;
        drive();
        engine.DoStop();
    });
    poll.start();
    QString lines =
        QStringLiteral("記録は、「」\n") + program + QStringLiteral("\n「準備」を表示\n待機");
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    engine.Run(lines, 0, QString(), false);
    poll.stop();
    return ui.shown;
}

inline void Settle(int ms = 30) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace vorn::driven
