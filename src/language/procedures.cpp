// PLACEHOLDER: user procedures come with the procedures module.
#include "language/procedures.h"

#include "core/dictionaries.h"
#include "core/runtime.h"

namespace vorn {

bool CallProcedure(Runtime&, const QString&, QObject*) { return false; }

QString GetParameter(Runtime& rt, const QString& name) { return GetKeyedWide(rt.Parameters.get(), name); }

}  // namespace vorn
