// Real dialogs for engines that were given no user interface, in every program that
// links the widget side. Linked straight into those programs (not through an archive),
// so the registration below always runs.

#include <QApplication>
#include <memory>

#include "engine/process_runtime.h"
#include "platform/qt/qt_ui.h"

namespace vorn {

namespace {

std::unique_ptr<UserInterface> MakeQtUserInterface() {
    // Boxes need a widget application; a process with only a core application keeps
    // the console backend.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
    return std::make_unique<QtUserInterface>();
}

[[maybe_unused]] const bool registered =
    (SetDefaultUserInterfaceFactory(MakeQtUserInterface), true);

}  // namespace

}  // namespace vorn
