/*
 * Passes a running program's requests to the embedding application through rt.Host, turning its
 * by-reference answers into texts, and hands program texts to one process-wide runner.
 */
#include "core/host.h"

#include "core/number_text.h"
#include "core/runtime.h"

namespace vorn {

namespace {

// Constant-initialised, so an engine made by a static initialiser cannot come first.
HandedProgramRunner handedProgramRunner = nullptr;

}  // namespace

// Null uninstalls the runner, after which RunHandedProgram answers false.
void SetHandedProgramRunner(HandedProgramRunner runner) {
    handedProgramRunner = runner;
}

bool RunHandedProgram(Runtime& rt, const QString& program) {
    if (!handedProgramRunner) return false;
    handedProgramRunner(rt, program);
    return true;
}

// The match is exact: "true" comes back as data.
QString HostGetData(Runtime& rt, const QString& item) {
    QString result;
    if (rt.Host) rt.Host->OnGetData(item, result);
    return result == QStringLiteral("True") ? kNotFound : result;
}

// The host also gets the leading number of `value`: 12 for "12abc", 0 for "abc".
QString HostSetData(Runtime& rt, const QString& item, const QString& value, const QString& plain) {
    bool notFound = false;
    if (rt.Host) rt.Host->OnSetData(item, value, ToNumber(value), plain, notFound);
    return notFound ? QStringLiteral("False") : QStringLiteral("True");
}

// A host that leaves `notFound` untouched counts as having run the command.
QString HostRunCommand(Runtime& rt, const QString& verb, const QString& noun) {
    bool notFound = false;
    if (rt.Host) rt.Host->OnRunCmd(verb, noun, notFound);
    return notFound ? QStringLiteral("False") : QStringLiteral("True");
}

}  // namespace vorn
