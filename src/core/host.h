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
    // False when nobody is listening behind this sink (an engine without a host), so a
    // request meant only for a host need not even be prepared.
    virtual bool Attached() const { return true; }
};

// The three host events. A process without a host answers as a host that handles
// nothing specially: the request is done.
// Reads an item: the host's answer, "{no}" when the host answered "True" (not found).
QString HostGetData(Runtime& rt, const QString& item);
// Sets an item to an evaluated value (`plain` is the text it came from). "True" when done.
QString HostSetData(Runtime& rt, const QString& item, const QString& value, const QString& plain);
// Runs a command (verb and noun). "True" when done, "False" when the host does not know it.
QString HostRunCommand(Runtime& rt, const QString& verb, const QString& noun);

// The engine's Run for a program text that a running program hands over (日本語処理):
// caller key 0, no file name, a fresh state. The engine installs it; false when no
// engine did, and nothing ran.
using HandedProgramRunner = void (*)(Runtime& rt, const QString& program);
void SetHandedProgramRunner(HandedProgramRunner runner);
bool RunHandedProgram(Runtime& rt, const QString& program);

// xCallBack, which raises the host events by flag (0 read, 1 set, 2 run), lives with the
// executor in run/host.h: setting an item evaluates its text first.

}  // namespace vorn
