#include "core/host.h"

#include "core/number_text.h"
#include "core/runtime.h"

namespace vorn {

QString HostGetData(Runtime& rt, const QString& item) {
    QString result;
    if (rt.Host) rt.Host->OnGetData(item, result);
    return result == QStringLiteral("True") ? kNotFound : result;
}

QString HostSetData(Runtime& rt, const QString& item, const QString& value, const QString& plain) {
    bool notFound = false;
    if (rt.Host) rt.Host->OnSetData(item, value, ToNumber(value), plain, notFound);
    return notFound ? QStringLiteral("False") : QStringLiteral("True");
}

QString HostRunCommand(Runtime& rt, const QString& verb, const QString& noun) {
    bool notFound = false;
    if (rt.Host) rt.Host->OnRunCmd(verb, noun, notFound);
    return notFound ? QStringLiteral("False") : QStringLiteral("True");
}

}  // namespace vorn
