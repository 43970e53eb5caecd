// Program texts through the whole statement path: the run reset, the pre-passes, the
// walk, RunComnd, the parser, values, loops, procedures and the error reports.
//
// What a fuzzer must not do is kept out by the run itself, not by filtering inputs:
// the run is untrusted with the policy "refuse", so guarded commands (starting programs,
// writing files, native calls …) are refused with their message; boxes go to a console
// with no input, so every question gets its default answer; the clock runs a minute
// per wait step, so 待て ends at once; and a run stops after a fixed number of
// statements or event checks, so 待機 and 永遠 loops end too.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "core/runtime.h"
#include "engine/process_runtime.h"
#include "platform/clock.h"
#include "platform/console_ui.h"
#include "platform/encoding.h"
#include "vornelia/Vorn.h"

namespace {

constexpr int64_t kStatementsPerInput = 5000;
constexpr int kEventChecksPerInput = 500;

// Boxes with nobody to answer them; waits for events end after a bound.
class SilentConsole final : public vorn::ConsoleUserInterface {
  public:
    SilentConsole(std::FILE* nothing, std::FILE* sink)
        : ConsoleUserInterface(nothing, sink, sink) {}
    void ProcessEvents() override {
        if (++checks_ >= kEventChecksPerInput) vorn::ProcessRuntime().StopRequested = vorn::kTrue;
    }
    void Restart() { checks_ = 0; }

  private:
    int checks_ = 0;
};

// Time that passes a minute at every sleep, never a real one.
class RacingClock final : public vorn::Clock {
  public:
    double SecondsOfDay() override { return seconds_; }
    void Sleep(int milliseconds) override {
        (void)milliseconds;
        seconds_ += 60;
        if (seconds_ >= 24 * 60 * 60) seconds_ -= 24 * 60 * 60;
    }

  private:
    double seconds_ = 0;
};

struct Harness {
    Harness()
        : nothing(std::fopen("/dev/null", "r")),
          sink(std::fopen("/dev/null", "w")),
          console(nothing, sink) {
        if (nothing == nullptr || sink == nullptr) std::abort();
        engine.SetUserInterface(&console);
        engine.SetSecurityPolicy(vornelia::SecurityPolicy::Refuse);
    }
    std::FILE* nothing;
    std::FILE* sink;
    SilentConsole console;
    RacingClock clock;
    vornelia::Vorn engine;
};

Harness* harness = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    (void)argc;
    (void)argv;
    static int appArgc = 1;
    static char name[] = "vornelia_fuzz_statements";
    static char* appArgv[] = {name, nullptr};
    static QCoreApplication application(appArgc, appArgv);
    // Whatever a program may still write lands in a folder of its own.
    const QString scratch = QDir::temp().filePath(QStringLiteral("vornelia-fuzz-scratch"));
    QDir().mkpath(scratch);
    QDir::setCurrent(scratch);
    // Downloads go to a proxy on a closed local port: refused at once, never leaving the
    // machine.
    for (const char* variable : {"http_proxy", "https_proxy", "all_proxy"})
        setenv(variable, "http://127.0.0.1:9", 1);
    unsetenv("no_proxy");
    unsetenv("NO_PROXY");
    setenv("VORNELIA_DOWNLOAD_TIMEOUT", "1", 1);
    // So do the settings a program keeps (設定): never in the real home.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch + QStringLiteral("/config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(scratch + QStringLiteral("/data")));
    qunsetenv("WINDIR");
    harness = new Harness;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = vorn::NormalizeLineEnds(vorn::DecodeTextFile(bytes));
    vorn::Runtime& rt = vorn::ProcessRuntime();
    rt.TrustedRun = vorn::kFalse;
    rt.TimeSource = &harness->clock;
    rt.StatementBudget = kStatementsPerInput;
    harness->console.Restart();
    harness->engine.Run(text, 0, QString(), false);
    rt.StatementBudget = 0;
    return 0;
}
