/*
 * Routes a host request by its flag; flag 1 evaluates `e` first and hands over both the value and
 * the written text.
 */
#include "run/host.h"

#include "language/values.h"

namespace vorn {

QString xCallBack(Runtime& rt, int flag, const QString& a, const QString& e) {
    switch (flag) {
        case 0:
            return HostGetData(rt, a);
        case 1:
            return HostSetData(rt, a, ValueOf(rt, e), e);
        case 2:
            return HostRunCommand(rt, a, e);
        default:
            return QString();
    }
}

}  // namespace vorn
