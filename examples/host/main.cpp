// An application that embeds the engine: it runs a program text and carries out the
// commands the program addresses to it (呼び出し元の … を記録). Build target
// vornelia_example_host; run it without arguments.

#include <QCoreApplication>
#include <QString>
#include <cstdio>

#include "vornelia/Vorn.h"

namespace {

// The host of the example knows one command, 記録: it prints the value of its argument.
class RecordingHost : public vornelia::VornHost {
  public:
    explicit RecordingHost(vornelia::Vorn& engine) : engine_(engine) {}

    void OnRunCmd(const QString& doush, const QString& meish, bool& notFound) override {
        if (doush != QStringLiteral("記録")) {
            // Not ours: the engine goes on to its own commands.
            notFound = true;
            return;
        }
        // The argument arrives as written; the engine evaluates it for us.
        const QString value = engine_.GetSetInfo(QStringLiteral("変数"), meish).toString();
        std::printf("記録: %s\n", value.toUtf8().constData());
        std::fflush(stdout);
    }

  private:
    vornelia::Vorn& engine_;
};

const char16_t kProgram[] =
    u"呼び出し元の「こんにちは」を記録\r\n"
    u"Ａは、２＋３\r\n"
    u"呼び出し元のＡを記録\r\n"
    u"「終わりました」を表示\r\n";

}  // namespace

int main(int argc, char** argv) {
    // Waits and boxes process events, so the engine wants an application object.
    QCoreApplication application(argc, argv);

    vornelia::Vorn engine;
    RecordingHost host(engine);
    engine.SetHost(&host);
    // No user interface given: without a widget application the engine writes its
    // boxes to the console. The caller key makes the run trusted.
    engine.Run(QString::fromUtf16(kProgram), vornelia::Vorn::CallerKey(), QString(), false);

    std::printf("status %d\n", static_cast<int>(engine.GetStatus()));
    return 0;
}
