#include "core/host.h"

#include "core/runtime.h"
#include "language/values.h"

namespace vorn {

QString xCallBack(Runtime& rt, int flag, const QString& a, const QString& e) {
    switch (flag) {
        case 0: {
            QString result;
            if (rt.Host) rt.Host->OnGetData(a, result);
            return result == QStringLiteral("True") ? kNotFound : result;
        }
        case 1: {
            const QString value = ValueOf(rt, e);
            bool notFound = false;
            if (rt.Host) rt.Host->OnSetData(a, value, ToNumber(value), e, notFound);
            return notFound ? QStringLiteral("False") : QStringLiteral("True");
        }
        case 2: {
            bool notFound = false;
            if (rt.Host) rt.Host->OnRunCmd(a, e, notFound);
            return notFound ? QStringLiteral("False") : QStringLiteral("True");
        }
        default:
            return QString();
    }
}

}  // namespace vorn
