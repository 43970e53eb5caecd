#pragma once
// User procedures (手順は … 終わり): the single runner for calls from statements,
// expressions, events and the error routine.

#include <QString>

class QObject;

namespace vorn {

struct Runtime;

// Runs the procedure of that name; false when there is none. `object` is the object
// whose event called it, if any. `fromStatement` marks a call by a statement naming the
// procedure, whose を-argument then reaches the body in the variable named like it.
bool CallProcedure(Runtime& rt, const QString& name, QObject* object = nullptr, bool fromStatement = false);
// The parameter of the running procedure named like the full-width form of the name,
// or "{no}".
QString GetParameter(Runtime& rt, const QString& name);

}  // namespace vorn
