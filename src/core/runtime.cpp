#include "core/runtime.h"

#include "core/objects.h"
#include "core/program.h"
#include "core/statement_cache.h"

namespace vorn {

Runtime::Runtime()
    : Parameters(std::make_shared<ParameterTable>()),
      Statements(std::make_unique<StatementCache>()),
      Code(std::make_unique<Program>()) {}

Runtime::~Runtime() {
    // The windows go before the rest of the state their destruction might look at.
    ObjectModel.reset();
}

}  // namespace vorn
