// PLACEHOLDER: replaced by the variables module.
#include "language/variables.h"
#include "core/runtime.h"
namespace vorn {
QString GetVariable(Runtime& rt, const QString& n) { return rt.Variables.Get(n, kNotFound); }
void SetVariable(Runtime& rt, const QString& n, const QString& v) { rt.Variables.Put(n, v); rt.VariableNames.Add(n); }
void RemoveVariable(Runtime& rt, const QString& n) { rt.Variables.Remove(n); rt.VariableNames.Remove(n); }
QString ReadElement(Runtime&, const QString& v, const QString&) { return v; }
}  // namespace vorn
