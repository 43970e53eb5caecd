// Every unit test process keeps its settings file, registry store and system folder in
// a temporary folder of its own, made before any test runs, so no test reads or writes
// the real home's settings.

#include <QFile>
#include <QTemporaryDir>

namespace {

struct TestHome {
    TestHome() {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.path() + QStringLiteral("/config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(folder.path() + QStringLiteral("/data")));
        qunsetenv("WINDIR");
    }
    QTemporaryDir folder;
};

const TestHome kTestHome;

}  // namespace
