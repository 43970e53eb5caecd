// The engine class: runs, single statements, stop and pause, error positions, the
// editor service, and the events a running program raises at its host.
//
// All instances drive the process's one runtime. The current engine, whose host and
// boxes the interpreter uses, is the instance whose Run is executing; between runs, an
// instance's own calls (RunComnd, GetSetInfo …) use its host and boxes while they last,
// and the last engine that ran stays current, so events of the windows its program
// left open still reach a host.

#include "vornelia/Vorn.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QObject>
#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

#include "core/errors.h"
#include "core/objects.h"
#include "core/width.h"
#include "core/runtime.h"
#include "engine/caller_key.h"
#include "engine/editor_service.h"
#include "engine/engine_settings.h"
#include "engine/process_runtime.h"
#include "engine/program_file.h"
#include "platform/encoding.h"
#include "platform/paths.h"
#include "platform/user_interface.h"
#include "run/executor.h"
#include "run/host.h"
#include "run/run_loop.h"

namespace vornelia {

using vorn::Runtime;
using vorn::UserInterface;

namespace {

// The core's host interface over the embedder's. Nothing an embedder's handler throws
// may reach the interpreter: a handler that fails counts as one that did nothing.
class HostAdapter final : public vorn::HostCallbacks {
  public:
    VornHost* host = nullptr;

    void OnGetData(const QString& item, QString& result) override {
        if (!host) return;
        try {
            host->OnGetData(item, result);
        } catch (...) {
            result.clear();
        }
    }
    void OnSetData(const QString& item, const QString& value, const QVariant& number,
                   const QString& plain, bool& notFound) override {
        if (!host) return;
        try {
            host->OnSetData(item, value, number, plain, notFound);
        } catch (...) {
            notFound = false;
        }
    }
    bool Attached() const override { return host != nullptr; }
    void OnRunCmd(const QString& verb, const QString& noun, bool& notFound) override {
        if (!host) return;
        try {
            host->OnRunCmd(verb, noun, notFound);
        } catch (...) {
            notFound = false;
        }
    }
};

// How a call of an instance enters the interpreter.
enum class Entry {
    Run,       // the instance becomes the current engine
    Call,      // the current engine stays; with no run executing, the instance is it
    Callback,  // the instance's own events, whoever runs
};

// What an instance puts into the runtime while it is the current engine.
struct EngineHooks {
    vorn::HostCallbacks* host;
    UserInterface* ui;
};

class EngineScope;

struct ProcessState {
    int runsExecuting = 0;
    std::vector<EngineScope*> scopes;
};

ProcessState& State() {
    // Never destroyed, like the runtime it describes.
    static ProcessState* const state = new ProcessState;
    return *state;
}

// Installs an instance's host and boxes in the runtime for the length of one call and
// puts the previous ones back afterwards. It never touches the instance after
// construction: a host may destroy the engine while a statement of it runs.
class EngineScope {
  public:
    EngineScope(EngineHooks hooks, Entry entry)
        : rt_(vorn::ProcessRuntime()), entry_(entry), savedHost_(rt_.Host), savedUi_(rt_.Ui) {
        ProcessState& state = State();
        const bool takesOver = entry == Entry::Run || state.runsExecuting == 0;
        if (takesOver || entry == Entry::Callback) rt_.Host = hooks.host;
        if (takesOver || !rt_.Ui) rt_.Ui = hooks.ui;
        if (entry == Entry::Run) ++state.runsExecuting;
        state.scopes.push_back(this);
    }
    ~EngineScope() {
        ProcessState& state = State();
        state.scopes.erase(std::remove(state.scopes.begin(), state.scopes.end(), this),
                           state.scopes.end());
        if (entry_ == Entry::Run) --state.runsExecuting;
        // With nothing to go back to, the instance stays current.
        if (savedHost_) rt_.Host = savedHost_;
        if (savedUi_) rt_.Ui = savedUi_;
    }
    EngineScope(const EngineScope&) = delete;
    EngineScope& operator=(const EngineScope&) = delete;

    Runtime& runtime() { return rt_; }

    // An instance goes away (or changes its boxes) while this call lasts.
    void Replace(vorn::HostCallbacks* goneHost, UserInterface* oldUi, UserInterface* newUi) {
        if (goneHost && savedHost_ == goneHost) savedHost_ = nullptr;
        if (oldUi && savedUi_ == oldUi) savedUi_ = newUi;
    }

  private:
    Runtime& rt_;
    Entry entry_;
    vorn::HostCallbacks* savedHost_;
    UserInterface* savedUi_;
};

void ReportFailure(Runtime& rt, const QString& what) {
    try {
        vorn::ReportError(rt, 999, vorn::kStyleStop, what);
    } catch (...) {
        // Nothing more can be done without risking the host.
    }
}

// Runs one entry of the interpreter; whatever escapes it is reported, never thrown to
// the host. False when something escaped.
template <class Step>
bool Guarded(Runtime& rt, Step&& step) {
    try {
        step();
        return true;
    } catch (const std::exception& failure) {
        ReportFailure(rt, QString::fromLocal8Bit(failure.what()));
    } catch (...) {
        ReportFailure(rt, QString());
    }
    return false;
}

// A paused program's window comes forward again. Only through the meta-object system,
// so the engine needs no widget library: show and raise are slots of every widget.
void ShowAgain(QObject* window) {
    if (!window || !window->isWidgetType() || !window->property("visible").toBool()) return;
    QMetaObject::invokeMethod(window, "show");
    QMetaObject::invokeMethod(window, "raise");
}

// The security setting a policy stands for (0 refuse, 1 ask, -1 allow), or nothing for
// the stored one.
std::optional<int32_t> SecurityValue(SecurityPolicy policy) {
    switch (policy) {
        case SecurityPolicy::Allow:
            return vorn::kTrue;
        case SecurityPolicy::Ask:
            return 1;
        case SecurityPolicy::Refuse:
            return 0;
        case SecurityPolicy::Stored:
            break;
    }
    return std::nullopt;
}

// A program text that a running program hands over (日本語処理) runs as Run runs a
// text with caller key 0: no file name, a fresh state, and no trust. The text may come
// from anywhere (an input box, a file, a download), so the trust of the run that handed
// it over is taken away, and it is not given back afterwards: whatever the text leaves
// behind (windows and their event procedures) runs on untrusted. The security setting
// stays the one the handing run or statement works under, which its own engine chose.
void RunHandedText(Runtime& rt, const QString& program) {
    rt.TrustedRun = vorn::kFalse;
    vorn::RunProgram(rt, program, QString(), false);
}

}  // namespace

struct Vorn::Impl {
    HostAdapter adapter;
    UserInterface* ui = nullptr;
    SecurityPolicy policy = SecurityPolicy::Stored;

    UserInterface* Ui() const { return ui ? ui : vorn::DefaultUserInterface(); }
    EngineHooks Hooks() { return EngineHooks{&adapter, Ui()}; }
};

Vorn::Vorn() : impl_(std::make_unique<Impl>()) {
    vorn::SetHandedProgramRunner(&RunHandedText);
}

Vorn::~Vorn() {
    Runtime& rt = vorn::ProcessRuntime();
    UserInterface* mine = impl_->ui;
    UserInterface* fallback = vorn::DefaultUserInterface();
    if (rt.Host == &impl_->adapter) rt.Host = nullptr;
    if (mine && rt.Ui == mine) rt.Ui = fallback;
    for (EngineScope* scope : State().scopes)
        scope->Replace(&impl_->adapter, mine, fallback);
}

void Vorn::SetHost(VornHost* host) {
    impl_->adapter.host = host;
}

void Vorn::SetUserInterface(UserInterface* ui) {
    Runtime& rt = vorn::ProcessRuntime();
    UserInterface* old = impl_->Ui();
    impl_->ui = ui;
    UserInterface* now = impl_->Ui();
    if (rt.Ui == old && rt.Host == &impl_->adapter) rt.Ui = now;
    for (EngineScope* scope : State().scopes)
        scope->Replace(nullptr, old, now);
}

void Vorn::SetSecurityPolicy(SecurityPolicy policy) {
    impl_->policy = policy;
}

void Vorn::DoPause() {
    Runtime& rt = vorn::ProcessRuntime();
    if (rt.RunStatus == 2) {
        rt.RunStatus = 0;
        return;
    }
    rt.RunStatus = 2;
    // Carrying out the pause is the host's: it learns of it here and through GetStatus.
    const QString argWo = rt.ArgWo;
    xCallBack(2, QStringLiteral("中断"), argWo);
    ShowAgain(rt.CurrentWindow);
}

void Vorn::DoStop() {
    Runtime& rt = vorn::ProcessRuntime();
    rt.StopRequested = vorn::kTrue;
    rt.RunStatus = 1;
}

int32_t Vorn::GetErrLine() {
    return vorn::CurrentLine(vorn::ProcessRuntime()) + 1;
}

QString Vorn::GetErrWord() {
    return vorn::ProcessRuntime().ErrorWord;
}

int16_t Vorn::GetStatus() {
    return vorn::ProcessRuntime().RunStatus;
}

QString Vorn::GetObjName(QObject* obhWnd) {
    Runtime& rt = vorn::ProcessRuntime();
    vorn::ObjectSystem* objects = vorn::Objects(rt);
    return objects ? vorn::ToFullWidth(objects->KindNameOf(rt, obhWnd)) : QString();
}

QString Vorn::GetForEditor(int16_t flag) {
    EngineScope scope(impl_->Hooks(), Entry::Call);
    QString result;
    Guarded(scope.runtime(), [&] { result = vorn::GetForEditor(scope.runtime(), flag); });
    return result;
}

void Vorn::Run(const QString& program, int32_t flag, const QString& fileName, bool bPreserve) {
    EngineScope scope(impl_->Hooks(), Entry::Run);
    Runtime& rt = scope.runtime();
    const bool finished = Guarded(rt, [&] {
        const std::optional<int32_t> chosen = SecurityValue(impl_->policy);
        rt.SecurityEnabled = chosen ? *chosen : vorn::ReadSecuritySetting();
        rt.SessionEndAllowed = vorn::ReadSessionEndSetting() ? vorn::kTrue : vorn::kFalse;
        // Trust, once given, stays for the following runs of the process.
        if (vorn::IsTodaysCallerKey(flag)) rt.TrustedRun = vorn::kTrue;
        // The end of the previous run left the stop flag set; a run that keeps the state
        // would otherwise end after its first line. A run started inside another one
        // shares that run's flags and must not clear a stop asked of it.
        if (bPreserve && State().runsExecuting == 1) {
            rt.StopRequested = 0;
            rt.RunStatus = 0;
        }
        vorn::RunProgram(rt, program, fileName, bPreserve);
    });
    // A run that broke off still ends as every run does.
    if (!finished) rt.StopRequested = vorn::kTrue;
}

void Vorn::RunComnd(const QString& vornComnd) {
    EngineScope scope(impl_->Hooks(), Entry::Call);
    Runtime& rt = scope.runtime();
    const std::optional<int32_t> security = SecurityValue(impl_->policy);
    // A statement's own policy must not outlast it: it may run inside a run of another.
    const int32_t saved = rt.SecurityEnabled;
    if (security) rt.SecurityEnabled = *security;
    Guarded(rt, [&] { vorn::RunComnd(rt, vornComnd); });
    if (security) rt.SecurityEnabled = saved;
}

void Vorn::RunFile(const QString& fileName, int32_t flag, bool bPreserve) {
    QString text;
    QString path = fileName;
    try {
        // The run makes the program's folder the current one, so a relative name is
        // fixed first: the program path must still name the file afterwards.
        const QFileInfo info(vorn::ToNativePath(fileName));
        if (!fileName.isEmpty()) path = info.absoluteFilePath();
        // Bounded, so a name that stands for an endless stream cannot fill memory.
        const vorn::FileBytes file = vorn::ReadBoundedFile(info.filePath());
        if (file.bytes) text = vorn::NormalizeLineEnds(vorn::DecodeTextFile(*file.bytes));
    } catch (...) {
        // An unreadable file runs as an empty program.
        text.clear();
    }
    Run(text, flag, path, bPreserve);
}

QVariant Vorn::GetSetInfo(const QString& kind, const QString& content) {
    EngineScope scope(impl_->Hooks(), Entry::Call);
    QVariant result;
    Guarded(scope.runtime(), [&] { result = vorn::GetSetInfo(scope.runtime(), kind, content); });
    return result;
}

void Vorn::SetObj(QObject* ob) {
    Runtime& rt = vorn::ProcessRuntime();
    rt.CurrentWindow = ob;
    rt.HostFormMode = ob ? vorn::kTrue : vorn::kFalse;
}

void Vorn::SetDebugObj(QObject* ob) {
    // Only whether there is one matters; the object itself is not kept.
    vorn::ProcessRuntime().DebugHost = ob ? vorn::kTrue : vorn::kFalse;
}

void Vorn::SetStopLine(const QVector<int16_t>& stoplines) {
    vorn::ProcessRuntime().StopLines = stoplines;
}

QString Vorn::xCallBack(int16_t flag, const QString& a, const QString& e) {
    EngineScope scope(impl_->Hooks(), Entry::Callback);
    QString answer;
    Guarded(scope.runtime(), [&] { answer = vorn::xCallBack(scope.runtime(), flag, a, e); });
    return answer;
}

int32_t Vorn::CallerKey() {
    return vorn::TodaysCallerKey();
}

}  // namespace vornelia
