#include "engine/process_runtime.h"

#include "core/runtime.h"
#include "platform/console_ui.h"

namespace vorn {

namespace {

// Constant-initialised, so a registration from another file's static initialiser
// cannot run before it.
UserInterfaceFactory defaultFactory = nullptr;

}  // namespace

Runtime& ProcessRuntime() {
    // Never destroyed: windows and hosts may still refer to it while static objects and
    // the application are torn down at exit.
    static Runtime* const runtime = new Runtime;
    return *runtime;
}

void SetDefaultUserInterfaceFactory(UserInterfaceFactory factory) { defaultFactory = factory; }

UserInterface* DefaultUserInterface() {
    static UserInterface* const ui = [] {
        std::unique_ptr<UserInterface> made;
        if (defaultFactory) made = defaultFactory();
        if (!made) made = std::make_unique<ConsoleUserInterface>();
        return made.release();
    }();
    return ui;
}

}  // namespace vorn
