// 検索 and 置き換え on objects decide by the object's kind: the kinds whose forms are not
// built yet say so, every other object and a name that is no object give message 105.
// The kinds that can be made today (buttons, windows) cannot reach the first branch, so
// a stand-in object system answers with the kinds.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "core/objects.h"
#include "core/runtime.h"
#include "engine/process_runtime.h"
#include "platform/user_interface.h"
#include "recording_ui.h"
#include "vornelia/Vorn.h"

namespace vorn {
namespace {

using vornelia::Vorn;

// Objects named by their kind name and number; the kind is what the name says.
class KindsOnly : public ObjectSystem {
  public:
    KindsOnly() {
        for (const char16_t* name : {u"リスト1", u"テキスト1", u"文章テキスト1", u"拡張テキスト1",
                                     u"ブラウザ1", u"ボタン1", u"リストビュー1"}) {
            auto object = std::make_unique<QObject>();
            object->setObjectName(QString::fromUtf16(name));
            objects_.emplace(object->objectName(), std::move(object));
        }
    }
    bool IsProperty(Runtime&, const QString&) override { return false; }
    void AssignProperty(Runtime&, const QString&, const QString&) override {}
    QString ReadProperty(Runtime&, const QString&) override { return QStringLiteral("{no}"); }
    bool Exists(Runtime&, const QString& name) override { return objects_.count(name) > 0; }
    QObject* FindObject(Runtime&, const QString& name) override {
        const auto it = objects_.find(name);
        return it == objects_.end() ? nullptr : it->second.get();
    }
    QString KindNameOf(Runtime&, const QObject* object) override {
        return object ? object->objectName() : QString();
    }
    std::optional<bool> RunExtensionCommand(Runtime&, const QString&, const QString&,
                                            const QString&) override {
        return std::nullopt;
    }
    bool ApplyBrowserCommand(Runtime&) override { return false; }
    QString ShowWindow(Runtime&, const QString&, bool, bool) override { return {}; }
    void Reset(Runtime&) override {}
    void EndOfRun(Runtime&) override {}

  private:
    std::map<QString, std::unique_ptr<QObject>> objects_;
};

class ObjectSearchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (QCoreApplication::instance() == nullptr) {
            static int argc = 1;
            static char name[] = "text_search_test";
            static char* argv[] = {name, nullptr};
            application_ = std::make_unique<QCoreApplication>(argc, argv);
        }
        engine_.SetUserInterface(&ui_);
    }

    // The error the statement reports, run with the stand-in objects.
    QString ReportOf(const QString& statement) {
        Runtime& rt = ProcessRuntime();
        std::unique_ptr<ObjectSystem> previous =
            std::exchange(rt.ObjectModel, std::make_unique<KindsOnly>());
        ui_.errors.clear();
        engine_.Run(statement, Vorn::CallerKey(), QString(), false);
        rt.ObjectModel = std::move(previous);
        return ui_.errors.join(u'|');
    }

    std::unique_ptr<QCoreApplication> application_;
    Vorn engine_;
    RecordingUi ui_;
};

TEST_F(ObjectSearchTest, TheKindOfTheObjectDecides) {
    const QString notYet = QStringLiteral("はまだ使えません");
    const QString noObject = QStringLiteral("エラー番号105］");
    const struct {
        const char16_t* statement;
        const QString& expected;
    } cases[] = {
        {u"「a」をリスト1から検索", notYet},
        {u"「a」をテキスト1から検索", notYet},
        {u"「a」を文章テキスト1から検索", notYet},
        {u"「a」を拡張テキスト1から検索", notYet},
        {u"ブラウザ1を検索", notYet},
        {u"「a」をボタン1から検索", noObject},
        {u"「a」をリストビュー1から検索", noObject},
        {u"「a」を無い1から検索", noObject},
        {u"「a」を「b」にテキスト1から置き換え", notYet},
        {u"「a」を「b」に拡張テキスト1から置き換え", notYet},
        {u"「a」を「b」にリスト1から置き換え", noObject},
        {u"「a」を「b」にブラウザ1から置き換え", noObject},
        {u"「a」を「b」にボタン1から置き換え", noObject},
    };
    for (const auto& c : cases) {
        const QString statement = QString::fromUtf16(c.statement);
        const QString report = ReportOf(statement);
        EXPECT_TRUE(report.contains(c.expected))
            << statement.toStdString() << " → " << report.toStdString();
        EXPECT_EQ(report.count(u'［'), 1) << statement.toStdString();
    }
}

}  // namespace
}  // namespace vorn
