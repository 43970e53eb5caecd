#pragma once
// Requests of a running program to the application that embeds the engine.

#include <QString>
#include <QVariant>

namespace vorn {

struct Runtime;

class HostCallbacks {
  public:
    virtual ~HostCallbacks() = default;
    virtual void OnGetData(const QString& item, QString& result) = 0;
    virtual void OnSetData(const QString& item, const QString& value, const QVariant& number,
                           const QString& plain, bool& notFound) = 0;
    virtual void OnRunCmd(const QString& verb, const QString& noun, bool& notFound) = 0;
};

// Raises a host event: 0 read an item, 1 set an item, 2 run a command. A process
// without a host answers as a host that handles nothing specially: the request is done.
QString xCallBack(Runtime& rt, int flag, const QString& a, const QString& e);

}  // namespace vorn
