// PLACEHOLDER: replaced by the values module.
#include "language/values.h"
namespace vorn {
QString ValueOf(Runtime&, const QString& t) {
    QString s = t.trimmed();
    if (s.startsWith(u'「') && s.endsWith(u'」')) return s.mid(1, s.size() - 2);
    return s;
}
QString Calculate(Runtime&, const QString&) { return {}; }
bool HasOperator(const QString&) { return false; }
double NumberOf(Runtime& rt, const QString& t) { return ToNumber(ValueOf(rt, t)); }
double ToNumber(const QString& t) { return t.toDouble(); }
bool IsNumberText(const QString& t) { bool ok; t.toDouble(&ok); return ok; }
std::optional<double> ParseNumberText(const QString& t) { bool ok; double d = t.toDouble(&ok); if (!ok) return {}; return d; }
std::optional<QString> FormatNumber(double v) { return QString::number(v, 'g', 15); }
}  // namespace vorn
