#include "language/functions.h"

#include <utility>

#include <new>

#include "language/function_lookup.h"

#include "core/dictionaries.h"
#include "core/program.h"
#include "core/runtime.h"
#include "core/width.h"
#include "run/command_dispatch.h"

namespace vorn {

namespace {

// The handler of a function name, found in the function dictionary as written or in
// its full-width upper-case form (rgb finds ＲＧＢ). Nothing when the name is no
// function; a null handler for a function number without one.
std::optional<Handler> ResolveFunction(Runtime& rt, const QString& name) {
    const QString& table = DictionaryText(kFunctionTable);
    int32_t number = FindExact(rt, name, table);
    if (number < 0) number = FindExact(rt, ToUpperLatin(ToFullWidth(name)), table);
    if (number < 0) return std::nullopt;
    return FunctionHandler(number);
}

// The handler of the name, or the value of the name when it is no function (the
// constant's, or "{no}"). Caches the answer as CallFunction always has.
bool Resolve(Runtime& rt, const QString& name, Handler& handler, QString& notFunction) {
    if (const Handler* cached = rt.KeyedCaches.FunctionHandlers.Find(name)) {
        handler = *cached;
        return true;
    }
    // Every word of every argument comes here before it is taken for a procedure or for
    // itself; a word known to be no function skips the dictionary searches.
    const auto resolved =
        rt.KeyedCaches.NonFunctions.Contains(name) ? std::nullopt : ResolveFunction(rt, name);
    if (!resolved) {
        rt.KeyedCaches.NonFunctions.Put(name, true);
        // Constants are looked up as written and not cached.
        const QString constant = LookupText(kConstantTable, name);
        notFunction = constant.isEmpty() ? kNotFound : constant;
        return false;
    }
    handler = *resolved;
    // A number without a handler is cached too: the answer stays "" for the run.
    rt.KeyedCaches.FunctionHandlers.Put(name, handler);
    return true;
}

// The argument plan slot of the call running now; nested calls put theirs in its place
// while they run.
class ArgumentPlanScope {
  public:
    ArgumentPlanScope(Runtime& rt, std::shared_ptr<ArgumentPlan>* slot)
        : rt_(rt), previous_(rt.ArgumentPlanSlot) {
        rt_.ArgumentPlanSlot = slot;
    }
    ~ArgumentPlanScope() { rt_.ArgumentPlanSlot = previous_; }
    ArgumentPlanScope(const ArgumentPlanScope&) = delete;
    ArgumentPlanScope& operator=(const ArgumentPlanScope&) = delete;

  private:
    Runtime& rt_;
    std::shared_ptr<ArgumentPlan>* previous_;
};

// Each call has the result register to itself: the register of a call in progress
// further out is put back afterwards, so what the calls inside a handler leave there
// (its arguments' functions, or an error procedure run while it reports an error)
// never passes for that handler's result.
class ResultRegisterScope {
  public:
    explicit ResultRegisterScope(Runtime& rt) : rt_(rt), outer_(std::move(rt.FunctionResult)) {
        rt_.FunctionResult.clear();
    }
    ~ResultRegisterScope() { rt_.FunctionResult = std::move(outer_); }
    ResultRegisterScope(const ResultRegisterScope&) = delete;
    ResultRegisterScope& operator=(const ResultRegisterScope&) = delete;

  private:
    Runtime& rt_;
    QString outer_;
};

QString Call(Runtime& rt, Handler handler, std::shared_ptr<ArgumentPlan>* plan) {
    const ArgumentPlanScope scope(rt, plan);
    const ResultRegisterScope result(rt);
    try {
        handler(rt);
    } catch (const std::bad_alloc&) {
        // Out of memory or past the text length limit: the statement ends and says so.
        throw;
    } catch (...) {
        // A failure inside a handler ends it; the result is what it stored so far.
    }
    return std::exchange(rt.FunctionResult, QString());
}

}  // namespace

QString CallFunction(Runtime& rt, const QString& name, bool probe) {
    Handler handler = nullptr;
    QString notFunction;
    if (!Resolve(rt, name, handler, notFunction)) return notFunction;
    if (!handler || probe) return QString();
    return Call(rt, handler, nullptr);
}

QString CallFunction(Runtime& rt, const QString& name, FunctionLookup& lookup) {
    if (!FastPaths()) return CallFunction(rt, name, false);
    if (lookup.epoch != rt.Epoch) {
        // The dictionaries do not change, and the tables the look-up fills are emptied
        // only with the caches, which starts a new epoch.
        lookup.handler = nullptr;
        lookup.constant.clear();
        lookup.isFunction = Resolve(rt, name, lookup.handler, lookup.constant);
        lookup.epoch = rt.Epoch;
    }
    if (!lookup.isFunction) return lookup.constant;
    if (!lookup.handler) return QString();
    return Call(rt, lookup.handler, &lookup.arguments);
}

}  // namespace vorn
