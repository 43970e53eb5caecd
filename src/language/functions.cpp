#include "language/functions.h"

#include "language/function_lookup.h"

#include "core/command_dispatch.h"
#include "core/dictionaries.h"
#include "core/runtime.h"
#include "language/width.h"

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

// Each call has the result register to itself: the register of a call in progress
// further out is put back afterwards, so what the calls inside a handler leave there
// (its arguments' functions, or an error procedure run while it reports an error)
// never passes for that handler's result.
QString Call(Runtime& rt, Handler handler) {
    QString outer = std::move(rt.FunctionResult);
    rt.FunctionResult.clear();
    try {
        handler(rt);
    } catch (...) {
        // A failure inside a handler ends it; the result is what it stored so far.
    }
    QString result = std::move(rt.FunctionResult);
    rt.FunctionResult = std::move(outer);
    return result;
}

}  // namespace

QString CallFunction(Runtime& rt, const QString& name, bool probe) {
    Handler handler = nullptr;
    QString notFunction;
    if (!Resolve(rt, name, handler, notFunction)) return notFunction;
    if (!handler || probe) return QString();
    return Call(rt, handler);
}

QString CallFunction(Runtime& rt, const QString& name, FunctionLookup& lookup) {
    const Caches& caches = rt.KeyedCaches;
    if (!lookup.known || lookup.handlersStamp != caches.FunctionHandlers.Stamp() ||
        lookup.nonFunctionsStamp != caches.NonFunctions.Stamp()) {
        // The look-up depends on these two tables and on the dictionaries alone, so with
        // both unchanged it would find the same again.
        lookup.handler = nullptr;
        lookup.constant.clear();
        lookup.isFunction = Resolve(rt, name, lookup.handler, lookup.constant);
        lookup.handlersStamp = caches.FunctionHandlers.Stamp();
        lookup.nonFunctionsStamp = caches.NonFunctions.Stamp();
        lookup.known = true;
    }
    if (!lookup.isFunction) return lookup.constant;
    if (!lookup.handler) return QString();
    return Call(rt, lookup.handler);
}

}  // namespace vorn
