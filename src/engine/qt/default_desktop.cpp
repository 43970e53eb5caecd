// The Qt desktop (clipboard, screen, fonts, our windows) for the desktop functions, in
// every program that links the widget side. Linked straight into those programs, as the
// default boxes are, so the registration below always runs.

#include "platform/qt/qt_desktop.h"

namespace vorn {

namespace {

[[maybe_unused]] const bool registered = (SetDesktop(&TheQtDesktop()), true);

}  // namespace

}  // namespace vorn
