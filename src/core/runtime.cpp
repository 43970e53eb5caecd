#include "core/runtime.h"

#include "core/program.h"
#include "core/statement_cache.h"

namespace vorn {

Runtime::Runtime()
    : Parameters(std::make_shared<ParameterTable>()),
      Statements(std::make_unique<StatementCache>()),
      Code(std::make_unique<Program>()) {}

Runtime::~Runtime() = default;

}  // namespace vorn
