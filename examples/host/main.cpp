// An application that embeds the engine: it runs a program text, carries out the
// commands the program addresses to it (呼び出し元の … を記録) and lends the engine its
// own form, on which the program puts its objects. Build target vornelia_example_host;
// run it without arguments.

#include <QApplication>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <cstdio>

#include "platform/console_ui.h"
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
    u"ボタン1を作れ\r\n"
    u"ボタン1の名前は、「はい」\r\n"
    u"呼び出し元のボタン1の名前を記録\r\n"
    u"「終わりました」を表示\r\n";

// Qt's notices about the desktop (a missing runtime folder, an offscreen platform) are
// not the example's output; failures of Qt still show.
void QuietNotices(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", message.toUtf8().constData());
}

}  // namespace

int main(int argc, char** argv) {
    qInstallMessageHandler(QuietNotices);
    // Objects are widgets: a widget application, on Qt's offscreen platform when there
    // is no display to show the form on.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    // The engine's boxes on the terminal, so the example needs nobody to click them.
    vorn::ConsoleUserInterface console;
    vornelia::Vorn engine;
    engine.SetUserInterface(&console);
    RecordingHost host(engine);
    engine.SetHost(&host);
    // The host's form: the program's objects go onto it (host-form mode).
    QWidget form;
    form.resize(320, 200);
    engine.SetObj(&form);
    // The caller key makes the run trusted.
    engine.Run(QString::fromUtf16(kProgram), vornelia::Vorn::CallerKey(), QString(), false);

    for (const QPushButton* button : form.findChildren<QPushButton*>())
        std::printf("フォームのボタン: %s\n", button->text().toUtf8().constData());

    std::printf("status %d\n", static_cast<int>(engine.GetStatus()));
    return 0;
}
