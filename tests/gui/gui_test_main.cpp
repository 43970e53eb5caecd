// The one main of the GUI tests: widgets need a QApplication for the whole run.

#include <gtest/gtest.h>

#include <QApplication>

#include "platform/qt/qt_ui.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests at build time happens without the test environment; the
    // offscreen platform needs no display either way.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    vorn::PreferJapaneseFonts();
    vorn::SpeakJapanese();
    return RUN_ALL_TESTS();
}
