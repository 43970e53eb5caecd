#pragma once
// The process's one interpreter state and the user interface it falls back on. Every
// engine instance drives this runtime; it lives until the process ends.

#include <memory>

namespace vorn {

struct Runtime;
class UserInterface;

Runtime& ProcessRuntime();

// Makes the user interface of an engine that was given none. Widget-based backends
// register one (see engine/qt/); it may answer null when it cannot serve this process
// (no widget application), and then the console backend is used.
using UserInterfaceFactory = std::unique_ptr<UserInterface> (*)();
void SetDefaultUserInterfaceFactory(UserInterfaceFactory factory);
// The default user interface, made on first use and kept for the process.
UserInterface* DefaultUserInterface();

}  // namespace vorn
