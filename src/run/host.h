#pragma once
// The language's request to the embedding application, by flag.

#include <QString>

#include "core/host.h"

namespace vorn {

// Raises a host event: 0 read an item, 1 set an item to the value of `e`, 2 run a
// command. A process without a host answers as a host that handles nothing specially.
QString xCallBack(Runtime& rt, int flag, const QString& a, const QString& e);

}  // namespace vorn
