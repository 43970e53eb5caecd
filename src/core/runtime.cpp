#include "core/runtime.h"

#include "core/statement_cache.h"

namespace vorn {

Runtime::Runtime()
    : Parameters(std::make_shared<ParameterTable>()),
      Statements(std::make_unique<StatementCache>()) {}

Runtime::~Runtime() = default;

}  // namespace vorn
