#include "language/table_values.h"

#include <map>
#include <memory>

#include "core/dictionaries.h"
#include "core/runtime.h"
#include "core/text_helpers.h"
#include "core/width.h"
#include "language/values.h"

namespace vorn {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Puts back the procedure parameters however the evaluation ends.
class ParametersSwap {
  public:
    explicit ParametersSwap(Runtime& rt) : rt_(rt), saved_(std::move(rt.Parameters)) {
        rt_.Parameters = std::make_shared<ParameterTable>();
    }
    ~ParametersSwap() { rt_.Parameters = std::move(saved_); }
    ParametersSwap(const ParametersSwap&) = delete;
    ParametersSwap& operator=(const ParametersSwap&) = delete;

  private:
    Runtime& rt_;
    std::shared_ptr<ParameterTable> saved_;
};

}  // namespace

QString EvaluateWithTable(Runtime& rt, int id, const QString& text) {
    // Names of the table are looked up under their full-width form, so they are stored
    // that way: "LHA非表示" and "ＬＨＡ非表示" are the same flag.
    static std::map<int, std::shared_ptr<ParameterTable>> tables;
    auto& table = tables[id];
    if (!table) {
        table = std::make_shared<ParameterTable>();
        for (const QString& line : RawDictionaryText(id).split(kCrLf)) {
            const qsizetype eq = line.indexOf(u'=');
            if (eq < 0) continue;
            const QString key = ToFullWidth(line.left(eq));
            if (!table->Contains(key)) table->Put(key, line.mid(eq + 1));
        }
    }
    std::shared_ptr<ParameterTable> saved = rt.Parameters;
    rt.Parameters = table;
    const QString value = ValueOf(rt, text);
    rt.Parameters = saved;
    return value;
}

int32_t ColorValue(Runtime& rt, const QString& text) {
    QString value;
    {
        // A colour word must not be taken for a parameter of the running procedure.
        ParametersSwap swap(rt);
        value = ValueOf(rt, text);
    }
    return ColorOfValue(value);
}

}  // namespace vorn
