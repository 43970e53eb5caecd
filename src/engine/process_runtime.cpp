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

void SetDefaultUserInterfaceFactory(UserInterfaceFactory factory) {
    defaultFactory = factory;
}

UserInterface* DefaultUserInterface() {
    // Kept for the process, like the runtime that points to them.
    static UserInterface* registered = nullptr;
    static UserInterface* const console = new ConsoleUserInterface;
    if (registered) return registered;
    // Asked again until it serves: an engine may be made before the application.
    if (defaultFactory) registered = defaultFactory().release();
    return registered ? registered : console;
}

}  // namespace vorn
