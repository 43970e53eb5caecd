/*
 * Forms the version string from a build number set at compile time, else 0.
 */
#include "core/version.h"

#ifndef VORNELIA_BUILD_NUMBER
#define VORNELIA_BUILD_NUMBER 0
#endif

namespace vorn {

int BuildNumber() {
    return VORNELIA_BUILD_NUMBER;
}

QString RuntimeVersion() {
    return QStringLiteral("0.88.") + QString::number(BuildNumber());
}

}  // namespace vorn
