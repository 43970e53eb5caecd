// An engine given no user interface shows real dialogs in a widget application.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include "engine/process_runtime.h"
#include "platform/qt/qt_ui.h"
#include "vornelia/Vorn.h"

namespace vorn {
namespace {

TEST(EngineDefaultUiTest, IsTheQtBackendInAWidgetApplication) {
    EXPECT_NE(dynamic_cast<QtUserInterface*>(DefaultUserInterface()), nullptr);
}

TEST(EngineDefaultUiTest, ARunShowsItsBoxAsAMessageBox) {
    QString shown;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box != nullptr && box->isVisible()) {
            shown = box->text();
            box->close();
        } else if (clock.elapsed() > 5000) {
            // A watchdog: whatever else is open must not hang the test.
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        }
    });
    poll.start();
    vornelia::Vorn engine;
    engine.Run(QStringLiteral("「こんにちは」を表示"), 0, QString(), false);
    poll.stop();
    EXPECT_EQ(shown, QStringLiteral("こんにちは"));
}

}  // namespace
}  // namespace vorn
