// Setting attributes: assignments such as エラーは　続ける whose name is a setting word.

#include "run/command_dispatch.h"
#include "core/errors.h"
#include "core/runtime.h"

namespace vorn {

namespace {

// The value is taken as written, not evaluated: エラーは　エラー処理 names a procedure.
void ErrorSetting(Runtime& rt) { SetErrorSetting(rt, rt.ArgWo); }

const HandlerEntry kCoreAttributes[] = {
    {9, ErrorSetting},  // エラー
};

}  // namespace

std::span<const HandlerEntry> CoreAttributes() { return kCoreAttributes; }

}  // namespace vorn
