#pragma once
// What `vornelia --help` and `vornelia --version` print.

#include <QString>

namespace vorn {

// Every start-up form, the options and the exit statuses, for stdout.
QString UsageText();

// "vornelia VERSION" and a line break.
QString VersionText();

}  // namespace vorn
