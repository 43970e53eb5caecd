// The settings store: the scrambler and the protected settings file (KeloSys), what the
// engine reads from it (the security setting, the caller key's constants, the
// session-end switch), the registry store's file, atomic writes, and the values the
// setting attributes keep for later subsystems.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "core/runtime.h"
#include "engine/caller_key.h"
#include "engine/engine_settings.h"
#include "engine/process_runtime.h"
#include "platform/encoding.h"
#include "platform/ini_file.h"
#include "platform/registry_store.h"
#include "platform/text_store.h"
#include "platform/user_interface.h"
#include "recording_ui.h"
#include "run/run_loop.h"
#include "settings/protected_settings.h"
#include "settings/scrambler.h"
#include "vornelia/KeloSys.h"
#include "vornelia/Vorn.h"

namespace vorn {
namespace {

using vornelia::KeloSys;

// Reads up to the first zero character, so a text with a zero inside has to be put together
// another way, as the INI test does with QChar(0).
QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Every per-user folder of the test in a temporary folder of its own.
class PerUserFolders {
  public:
    // The variables belong to the whole process and are not put back, so a test that touches a
    // stored file needs its own object, built before the first read or write. WINDIR is removed so
    // that a value from the surroundings cannot play a part.
    PerUserFolders() {
        qputenv("XDG_DATA_HOME", QFile::encodeName(folder_.path() + QStringLiteral("/data")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder_.path() + QStringLiteral("/config")));
        qunsetenv("WINDIR");
    }
    QString path() const { return folder_.path(); }

  private:
    // Removes the folder and everything in it when the test's object goes away.
    QTemporaryDir folder_;
};

// A missing file and an empty one both give empty bytes. Tests that need the difference ask
// QFile::exists.
QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ---- The scrambler ---------------------------------------------------------------------

TEST(ScramblerTest, KeepsTheLengthAndRestoresEveryKindOfText) {
    const QString marker = KeloSys::Marker();
    // Each text stands for a kind of character: ASCII with its signs, half-width katakana,
    // hiragana, katakana, kanji, full-width letters, special characters, and a mixture that
    // changes between one and two bytes.
    const char16_t* texts[] = {
        u"0123456789",      u"Vornel\\Sec=",   u"abcXYZ !\"#$%&'()*+,-./:;<>?@[]^_`{|}~",
        u"ｱｲｳｴｵﾞﾟ｡",        u"あいうゐゑをん", u"アイウヴヵヶ",
        u"設定漢字鬱",      u"０１２ＡＢＣ",   u"①ⅰ㈱",
        u"混ぜたtext1と２",
    };
    for (const char16_t* raw : texts) {
        const QString text = U(raw);
        const QString scrambled = Scramble(text, marker);
        EXPECT_EQ(scrambled.size(), text.size()) << text.toStdString();
        EXPECT_EQ(Unscramble(scrambled, marker), text) << text.toStdString();
        // Each character moves, and the result stays a line of the code page.
        for (qsizetype i = 0; i < text.size(); ++i)
            EXPECT_NE(scrambled.at(i), text.at(i)) << text.toStdString() << " at " << i;
        // An entry takes one line of the settings file, so a line break produced by the scrambler
        // would cut it in two.
        EXPECT_FALSE(scrambled.contains(u'\r') || scrambled.contains(u'\n'));
        // The file is stored in the code page. A character outside it could not be written and
        // read back as the same one.
        EXPECT_TRUE(FitsCp932(scrambled)) << text.toStdString();
    }
}

// Every character the code page holds in one or two bytes comes back, and no two
// characters scramble to the same one.
TEST(ScramblerTest, EveryCharacterOfTheCodePageRoundTrips) {
    QString all;
    for (char16_t c = 0x20; c < 0x7F; ++c)
        all += QChar(c);
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        // The values from 0xA0 to 0xDF do not begin a two-byte character in CP932.
        if (lead > 0x9F && lead < 0xE0) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            const char pair[] = {static_cast<char>(lead), static_cast<char>(trail)};
            const QByteArray code(pair, 2);
            const QString decoded = DecodeCp932(code);
            // Some CP932 characters have more than one code. Taking only the code that the encoder
            // gives back puts each character into the text once, which the count at the end relies
            // on.
            if (trail != 0x7F && decoded.size() == 1 && EncodeCp932(decoded) == code)
                all += decoded;
        }
    }
    // Guards the test itself: with a decoder that fails on most pairs, the checks below would pass
    // on next to nothing.
    ASSERT_GT(all.size(), 7000);
    const QString scrambled = Scramble(all, KeloSys::Marker());
    EXPECT_EQ(Unscramble(scrambled, KeloSys::Marker()), all);
    QSet<QChar> seen;
    for (QChar c : scrambled)
        seen.insert(c);
    // The input has no character twice, so an equal number of different characters in the output
    // means that no two of them were scrambled to the same one.
    EXPECT_EQ(seen.size(), all.size());
}

TEST(ScramblerTest, AnotherMarkerGivesTheEmptyText) {
    const KeloSys settings;
    // The marker has to match exactly. Even the right one with a character added gives the empty
    // text, in both directions, and there is no other sign of the refusal.
    for (const QString& marker :
         {QString(), QStringLiteral("Kv7"), QStringLiteral("kv7q"), KeloSys::Marker() + u'x'}) {
        EXPECT_EQ(settings.AngouOut(QStringLiteral("abc"), marker), QString());
        EXPECT_EQ(settings.AngouIn(QStringLiteral("abc"), marker), QString());
    }
    EXPECT_EQ(
        settings.AngouIn(settings.AngouOut(U(u"秘密の123"), KeloSys::Marker()), KeloSys::Marker()),
        U(u"秘密の123"));
}

// ---- The protected settings file -------------------------------------------------------

TEST(KeloSysTest, StoresReadsAndDeletesEntries) {
    const PerUserFolders folders;
    KeloSys settings;
    // The default comes back as the variant that was passed, with its type. Reading must not
    // create the file either.
    EXPECT_EQ(settings.GetKSetting(QStringLiteral("Vornel\\Sec"), true), QVariant(true));
    EXPECT_FALSE(QFile::exists(KeloSys::FilePath()));

    settings.SetKSetting(QStringLiteral("A"), QStringLiteral("1"));
    EXPECT_EQ(settings.GetKSetting(QStringLiteral("A")).toString(), QStringLiteral("1"));
    settings.SetKSetting(QStringLiteral("A"), QStringLiteral("2"));
    EXPECT_EQ(settings.GetKSetting(QStringLiteral("A")).toString(), QStringLiteral("2"));
    // Deleting is a write of this special value; the key then reads as if it had never been
    // stored.
    settings.SetKSetting(QStringLiteral("A"), KeloSys::DeleteValue());
    EXPECT_EQ(settings.GetKSetting(QStringLiteral("A"), QStringLiteral("既定")).toString(),
              U(u"既定"));

    // Keys that begin or end another key find their own entries.
    const std::pair<const char16_t*, const char16_t*> entries[] = {
        {u"Ab", u"一"}, {u"Abc", u"二"}, {u"bc", u"三"}, {u"c", u"四"}, {u"Vornel\\Sec", u"0"}};
    // All entries are written before the first is read, so each lookup has to pass the similar
    // ones: Ab begins Abc, and bc and c end it.
    for (const auto& [word, value] : entries)
        settings.SetKSetting(U(word), U(value));
    for (const auto& [word, value] : entries)
        EXPECT_EQ(settings.GetKSetting(U(word)).toString(), U(value)) << U(word).toStdString();
    settings.SetKSetting(QStringLiteral("Abc"), KeloSys::DeleteValue());
    // With no default given, a missing entry is an invalid variant, which differs from a stored
    // empty text.
    EXPECT_FALSE(settings.GetKSetting(QStringLiteral("Abc")).isValid());
    // The two neighbours that share text with the deleted key must survive: Ab is its beginning
    // and bc is its end.
    EXPECT_EQ(settings.GetKSetting(QStringLiteral("Ab")).toString(), U(u"一"));
    EXPECT_EQ(settings.GetKSetting(QStringLiteral("bc")).toString(), U(u"三"));
    // The first line goes too.
    settings.SetKSetting(QStringLiteral("Vornel\\Sec"), KeloSys::DeleteValue());
    EXPECT_FALSE(settings.GetKSetting(QStringLiteral("Vornel\\Sec")).isValid());
    EXPECT_EQ(settings.GetKSetting(QStringLiteral("c")).toString(), U(u"四"));
}

// The file's bytes: a new entry goes first, each write ends the file with one more line
// break, and the scrambled form is fixed (a file written once is read by every later
// version).
TEST(KeloSysTest, TheFileIsScrambledTextOneEntryALine) {
    const PerUserFolders folders;
    KeloSys settings;
    settings.SetKSetting(QStringLiteral("Vornel\\Sec"), QStringLiteral("1"));
    // Compared with literal bytes, which fixes the scrambled form. A change to the scrambler that
    // still restores its own output would pass the round-trip tests and fail here. The first break
    // ends the entry, the second is the one the write adds.
    EXPECT_EQ(FileBytes(KeloSys::FilePath()), QByteArray("/RUQHO?,HF\x10\x03\r\n\r\n"));
    settings.SetKSetting(U(u"設定"), U(u"漢字a"));
    // This entry is worked out with Scramble itself, so the comparison checks the layout: new
    // entry, its break, old entry, then three breaks where one write had left two.
    const QByteArray entry = EncodeCp932(Scramble(U(u"設定=漢字a"), KeloSys::Marker()));
    EXPECT_EQ(FileBytes(KeloSys::FilePath()),
              entry + QByteArray("\r\n/RUQHO?,HF\x10\x03\r\n\r\n\r\n"));
    EXPECT_EQ(settings.GetKSetting(U(u"設定")).toString(), U(u"漢字a"));
    EXPECT_EQ(settings.GetKSetting(QStringLiteral("Vornel\\Sec")).toString(), QStringLiteral("1"));
    // Nothing of the clear text shows in the file.
    const QString text = DecodeCp932(FileBytes(KeloSys::FilePath()));
    // The bytes are decoded first because the Japanese words would appear in the file in CP932 and
    // not in the encoding of the literals.
    EXPECT_FALSE(text.contains(U(u"設定")) || text.contains(U(u"漢字")) ||
                 text.contains(QStringLiteral("Vornel")));
}

TEST(KeloSysTest, WhatIsNotStored) {
    const PerUserFolders folders;
    KeloSys settings;
    settings.SetKSetting(QStringLiteral("a"), QStringLiteral("1"));
    const QByteArray before = FileBytes(KeloSys::FilePath());
    // Deleting a missing entry changes nothing; a key with a line break would make an
    // entry of its own.
    settings.SetKSetting(QStringLiteral("missing"), KeloSys::DeleteValue());
    // A refused key gives the caller no sign; the unchanged bytes are the only evidence.
    settings.SetKSetting(QStringLiteral("x\r\ny"), QStringLiteral("2"));
    EXPECT_EQ(FileBytes(KeloSys::FilePath()), before);
    EXPECT_FALSE(settings.GetKSetting(QStringLiteral("missing")).isValid());
    // Line feeds of a value are removed.
    settings.SetKSetting(QStringLiteral("b"), QStringLiteral("1\n2\r\n3"));
    // Only the line feeds go and the carriage return stays: 1, LF, 2, CR, LF, 3 becomes 12, CR, 3.
    EXPECT_EQ(settings.GetKSetting(QStringLiteral("b")).toString(), QStringLiteral("12\r3"));
    // Another writer holds the file: the write gives up and the file stays.
    const QByteArray held = FileBytes(KeloSys::FilePath());
    {
        // Held for this block only. SetKSetting does not report that it gave up, so the test
        // compares the file before and after.
        const StoreLock other(KeloSys::FilePath());
        ASSERT_TRUE(other.held());
        settings.SetKSetting(QStringLiteral("c"), QStringLiteral("3"));
    }
    EXPECT_EQ(FileBytes(KeloSys::FilePath()), held);
    // The same write succeeds once the lock is released, which shows that the lock alone had
    // stopped it.
    settings.SetKSetting(QStringLiteral("c"), QStringLiteral("3"));
    EXPECT_EQ(settings.GetKSetting(QStringLiteral("c")).toString(), QStringLiteral("3"));
}

TEST(KeloSysTest, TheSystemFoldersArePerUserFoldersOfOurOwn) {
    const PerUserFolders folders;
    const KeloSys settings;
    EXPECT_EQ(settings.WindowsMDir(), folders.path() + QStringLiteral("/data/vornelia/windows"));
    EXPECT_TRUE(settings.WindowsSDir().startsWith(settings.WindowsMDir() + u'/'));
    // FilePath puts its own slash between the folder and the file name, as the next check shows.
    EXPECT_FALSE(settings.WindowsSDir().endsWith(u'/'));
    EXPECT_EQ(KeloSys::FilePath(), settings.WindowsSDir() + QStringLiteral("/sysdatke.krf"));
}

// ---- What the engine reads --------------------------------------------------------------

class EngineReadsTheFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // Qt allows one application object in a process, so one that already exists is used and
        // application_ stays empty.
        if (QCoreApplication::instance() == nullptr) {
            // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so
            // both have to outlast this function.
            static int argc = 1;
            static char name[] = "settings_test";
            static char* argv[] = {name, nullptr};
            application_ = std::make_unique<QCoreApplication>(argc, argv);
        }
        RestoreSettingsFileReader();
        // Every question is answered No, as nobody can be asked.
        ui_.messageAnswer = kAnswerNo;
        engine_.SetUserInterface(&ui_);
        engine_.GetSetInfo(QStringLiteral("チェック番号"), QStringLiteral("0"));
    }
    // Runs before the members are destroyed and their temporary folder is removed. If a program
    // has made that folder the current one, the process would otherwise be left in a directory
    // that no longer exists.
    void TearDown() override { QDir::setCurrent(QDir::tempPath()); }

    // Passes a key that is one off the right one, so the security setting applies to the run. The
    // recorded boxes are cleared first, so the counts in the tests are those of a single run.
    void RunUntrusted(const QString& program) {
        ui_.Clear();
        engine_.Run(program, vornelia::Vorn::CallerKey() + 1, QString(), false);
    }

    // Declared first, so the environment points to the temporary folder before the engine and the
    // settings object are built, and the folder is removed after they are gone.
    PerUserFolders folders_;
    std::unique_ptr<QCoreApplication> application_;
    vornelia::Vorn engine_;
    RecordingUi ui_;
    KeloSys settings_;
};

// The registry write of 設定 and the read of the function are guarded: refused by the
// stored setting (message 99, then the write's own 26), asked (answered no), or allowed
// when nothing is stored.
TEST_F(EngineReadsTheFile, TheSecuritySettingGuardsTheRegistry) {
    const QString write = U(u"「x」を「レジストリ」の「HKEY_CURRENT_USER\\Software\\T\\v」に設定");
    const QString read =
        U(u"Ｒ＝設定（「レジストリ」の「HKEY_CURRENT_USER\\Software\\T\\v」，「既定」）\r\n"
          u"Ｒを表示");
    // Looks into the store directly, past the engine and its guard, to see whether a write got
    // there.
    const RegistryStore store;

    // Refused outright: the guard reports 99 without a question, the write then reports its own
    // failure as 26, and nothing is stored.
    settings_.SetKSetting(kSecuritySettingKey, QStringLiteral("0"));
    RunUntrusted(write);
    ASSERT_EQ(ui_.errors.size(), 2);
    EXPECT_TRUE(ui_.errors[0].contains(U(u"エラー番号99］")));
    EXPECT_TRUE(ui_.errors[1].contains(U(u"エラー番号26］")));
    EXPECT_FALSE(
        store.ReadString(QStringLiteral("HKEY_CURRENT_USER\\Software\\T"), QStringLiteral("v")));

    // Asked and answered No: the one message is the question itself, and only the write's own
    // error 26 follows.
    settings_.SetKSetting(kSecuritySettingKey, QStringLiteral("1"));
    RunUntrusted(write);
    EXPECT_EQ(ui_.messages.size(), 1);
    ASSERT_EQ(ui_.errors.size(), 1);
    EXPECT_TRUE(ui_.errors[0].contains(U(u"エラー番号26］")));

    // This write has to succeed for the last step as well, which reads back the x stored here.
    settings_.SetKSetting(kSecuritySettingKey, KeloSys::DeleteValue());
    RunUntrusted(write);
    EXPECT_TRUE(ui_.errors.isEmpty());
    EXPECT_EQ(
        store.ReadString(QStringLiteral("HKEY_CURRENT_USER\\Software\\T"), QStringLiteral("v")),
        QStringLiteral("x"));

    // Asked and refused, the read gives the empty text, not the default.
    settings_.SetKSetting(kSecuritySettingKey, QStringLiteral("1"));
    RunUntrusted(read);
    // The first message is the question and the second is the box that shows Ｒ, so the program
    // went on after the refusal.
    ASSERT_EQ(ui_.messages.size(), 2);
    EXPECT_TRUE(ui_.messages[0].startsWith(U(u"次の命令を実行しますか？")));
    EXPECT_EQ(ui_.messages[1], QString());
    // With -1 the read is allowed without a question, so the only message is the stored value.
    settings_.SetKSetting(kSecuritySettingKey, QStringLiteral("-1"));
    RunUntrusted(read);
    ASSERT_EQ(ui_.messages.size(), 1);
    EXPECT_EQ(ui_.messages[0], QStringLiteral("x"));
}

// A guarded function inside an assignment names itself in the question and in the
// refusal, not the command statement before it (which an assignment leaves behind).
TEST_F(EngineReadsTheFile, GuardedFunctionsNameThemselves) {
    // A guarded function call, and the words by which the question and the refusal must name it.
    struct Case {
        const char16_t* call;
        const char16_t* words;
    };
    const Case cases[] = {
        {u"スタートアップフォルダ", u"スタートアップフォルダ"},
        {u"設定（「レジストリ」の「HKEY_CURRENT_USER\\Software\\T\\v」，「既定」）",
         u"設定（「レジストリ」の「HKEY_CURRENT_USER\\Software\\T\\v」，「既定」）"},
    };
    const QString ask = U(u"次の命令を実行しますか？\rこの命令を実行しますか？\r");
    const QString refused =
        U(u"セキュリティが有効です。現在の設定では、以下の命令を実行できません。\r\n");
    for (const Case& c : cases) {
        // The first line leaves a command behind that a wrong message would name. The brackets
        // make an empty result visible: a refused call shows as [].
        const QString program =
            U(u"「前の命令」を表示\r\nＡ＝「[」＆") + U(c.call) + U(u"＆「]」\r\nＡを表示");
        const QString words = U(c.words);
        SCOPED_TRACE(words.toStdString());

        settings_.SetKSetting(kSecuritySettingKey, QStringLiteral("1"));
        RunUntrusted(program);
        EXPECT_EQ(ui_.messages, (QStringList{U(u"前の命令"), ask + words, QStringLiteral("[]")}));

        settings_.SetKSetting(kSecuritySettingKey, QStringLiteral("0"));
        RunUntrusted(program);
        // One error and not two, unlike the registry write above: the refused function adds no
        // error of its own and just gives the empty text.
        ASSERT_EQ(ui_.errors.size(), 1);
        // Only the beginning is compared, since the error text goes on after the words of the
        // call.
        EXPECT_TRUE(ui_.errors[0].startsWith(refused + words + QStringLiteral("\r\n")))
            << ui_.errors[0].toStdString();
        EXPECT_EQ(ui_.messages, (QStringList{U(u"前の命令"), QStringLiteral("[]")}));
    }
}

// A write into the INI file a program names is a file write: guarded too.
TEST_F(EngineReadsTheFile, TheSecuritySettingGuardsTheSettingsFile) {
    const QString ini = folders_.path() + QStringLiteral("/guarded.ini");
    const QString program =
        U(u"設定ファイルは、「") + ini + U(u"」\r\n「x」を「設定ファイル」の「s」の「k」に設定");
    settings_.SetKSetting(kSecuritySettingKey, QStringLiteral("0"));
    RunUntrusted(program);
    // The guard's refusal comes first, then the write's own message, which here is checked by its
    // wording and not by a number.
    ASSERT_EQ(ui_.errors.size(), 2);
    EXPECT_TRUE(ui_.errors[0].contains(U(u"エラー番号99］")));
    EXPECT_TRUE(ui_.errors[1].startsWith(U(u"設定ファイルへの書き込みが失敗しました")));
    // Existence is asked for because FileBytes would also give empty bytes for a file that had
    // been created and left empty.
    EXPECT_FALSE(QFile::exists(ini));
    settings_.SetKSetting(kSecuritySettingKey, QStringLiteral("-1"));
    RunUntrusted(program);
    EXPECT_TRUE(ui_.errors.isEmpty());
    // The allowed write makes the file, the section and the key, since none of them existed
    // before.
    EXPECT_EQ(FileBytes(ini), QByteArray("[s]\r\nk=x\r\n"));
}

// タイトル titles the boxes after it, until the next run puts the runtime's name back.
TEST_F(EngineReadsTheFile, TheTitleSettingTitlesLaterBoxes) {
    // Two boxes in one run, one on each side of the setting: the first keeps the runtime's name,
    // the second has the new title.
    RunUntrusted(U(u"「前」を表示\r\nタイトルは、「計算機」\r\n「後」を表示"));
    EXPECT_EQ(ui_.messageTitles, (QStringList{QStringLiteral("Vornelia"), U(u"計算機")}));
    RunUntrusted(U(u"「次」を表示"));
    EXPECT_EQ(ui_.messageTitles, QStringList{QStringLiteral("Vornelia")});
}

TEST_F(EngineReadsTheFile, TheCallerKeysConstantsAndTheSessionEndSwitch) {
    const QDate today = QDate::currentDate();
    // With nothing stored, the key is the one that the default constants give for today.
    EXPECT_EQ(vornelia::Vorn::CallerKey(), CallerKeyFor(today, CallerKeySettings{}));
    settings_.SetKSetting(QStringLiteral("Vornel\\KeySeed"), QStringLiteral("12345"));
    settings_.SetKSetting(QStringLiteral("Vornel\\KeyFactor"), QStringLiteral("0x01000195"));
    // One constant is stored in decimal and the other in hexadecimal with 0x, and both are read.
    // The change shows at the next call, without a new engine object.
    EXPECT_EQ(vornelia::Vorn::CallerKey(),
              CallerKeyFor(today, CallerKeySettings{12345U, 0x01000195U}));

    Runtime& rt = ProcessRuntime();
    // An empty program is enough: the switch is taken from the file when a run starts, so each
    // change needs a run before it can be seen.
    RunUntrusted(QString());
    EXPECT_EQ(rt.SessionEndAllowed, kFalse);
    settings_.SetKSetting(kSessionEndSettingKey, QStringLiteral("1"));
    RunUntrusted(QString());
    EXPECT_EQ(rt.SessionEndAllowed, kTrue);
    // A value that is no number counts as off, and it also takes back the permission that the run
    // before had set.
    settings_.SetKSetting(kSessionEndSettingKey, QStringLiteral("yes"));
    RunUntrusted(QString());
    EXPECT_EQ(rt.SessionEndAllowed, kFalse);
}

// ---- Files written whole ---------------------------------------------------------------

TEST(TextStoreTest, AWriteKeepsTheModeAndWritesThroughALink) {
    const PerUserFolders folders;
    const QString target = folders.path() + QStringLiteral("/target.ini");
    const QString link = folders.path() + QStringLiteral("/link.ini");
    QString why;
    ASSERT_TRUE(WriteStoredText(target, QStringLiteral("old"), why));
    // Differs from the 0644 that the common umask of 022 leaves, so a write that puts a new file
    // in place without carrying over the mode is noticed.
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(target, link));

    ASSERT_TRUE(WriteStoredText(link, U(u"新しい"), why)) << why.toStdString();
    // Writing by way of the link must change the file it points to. Replacing the link itself
    // would leave the old text in the target.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(FileBytes(target), EncodeCp932(U(u"新しい")));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640U);
    // Nothing else is left in the folder.
    EXPECT_EQ(QDir(folders.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);

    // A new file gets the mode the umask leaves.
    const mode_t previous = ::umask(027);
    const QString fresh = folders.path() + QStringLiteral("/fresh.ini");
    // The result is kept and checked only after the umask is back. An assertion that fails in
    // between would leave the whole process with the changed umask.
    const bool freshWritten = WriteStoredText(fresh, QStringLiteral("x"), why);
    ::umask(previous);
    ASSERT_TRUE(freshWritten);
    ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &info), 0);
    // The mask 027 takes the group's write bit and all bits of others from 0666, which leaves
    // 0640.
    EXPECT_EQ(info.st_mode & 07777, 0640U);

    // A text CP932 cannot hold is written as UTF-8 and read back whole.
    ASSERT_TRUE(WriteStoredText(target, U(u"☃ and ü"), why));
    // The three bytes are the UTF-8 byte order mark, by which the reader can tell this file from
    // one in CP932.
    EXPECT_TRUE(FileBytes(target).startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(ReadStoredText(target), U(u"☃ and ü"));
}

// ---- The registry store's file -------------------------------------------------------

TEST(RegistryStoreTest, KeysAndTheirValues) {
    const PerUserFolders folders;
    RegistryStore store;
    QString why;
    // Three keys chosen for the delete below: B, its subkey C, and BC, whose name begins like B
    // without lying under it.
    ASSERT_TRUE(store.WriteString(QStringLiteral("HKEY_CURRENT_USER\\A\\B"), QStringLiteral("v"),
                                  QStringLiteral("1"), why));
    ASSERT_TRUE(store.WriteString(QStringLiteral("HKEY_CURRENT_USER\\A\\B\\C"), QStringLiteral("v"),
                                  QStringLiteral("2"), why));
    ASSERT_TRUE(store.WriteString(QStringLiteral("HKEY_CURRENT_USER\\A\\BC"), QStringLiteral("v"),
                                  QStringLiteral("3"), why));
    // A key's default value is not a value of another name.
    ASSERT_TRUE(store.WriteString(QStringLiteral("HKEY_CURRENT_USER\\A\\BC"), QString(),
                                  QStringLiteral("default"), why));
    EXPECT_FALSE(
        store.ReadString(QStringLiteral("HKEY_CURRENT_USER\\A\\BC"), QStringLiteral("other")));
    // A path is matched without regard to case, and doubled or trailing backslashes do not matter.
    // The empty name stands for the key's default value.
    EXPECT_EQ(store.ReadString(QStringLiteral("hkey_current_user\\\\a\\bc\\"), QString()),
              QStringLiteral("default"));

    // Deleting takes the key and everything below it. BC must stay, so a comparison by the
    // beginning of the path has to stop at a backslash.
    ASSERT_TRUE(store.DeleteKey(QStringLiteral("HKEY_CURRENT_USER\\a\\b"), why));
    EXPECT_FALSE(store.ReadString(QStringLiteral("HKEY_CURRENT_USER\\A\\B"), QStringLiteral("v")));
    EXPECT_FALSE(
        store.ReadString(QStringLiteral("HKEY_CURRENT_USER\\A\\B\\C"), QStringLiteral("v")));
    // Value names ignore case too: written as v, read here as V and deleted as V below.
    EXPECT_EQ(store.ReadString(QStringLiteral("HKEY_CURRENT_USER\\A\\BC"), QStringLiteral("V")),
              QStringLiteral("3"));
    ASSERT_TRUE(
        store.DeleteValue(QStringLiteral("HKEY_CURRENT_USER\\A\\BC"), QStringLiteral("V"), why));
    EXPECT_FALSE(store.ReadString(QStringLiteral("HKEY_CURRENT_USER\\A\\BC"), QStringLiteral("v")));
}

// A file that is not a store is never replaced by a write: what it held may matter.
TEST(RegistryStoreTest, AFileItCannotReadIsLeftAlone) {
    const PerUserFolders folders;
    // No store has written here yet, so the folder for the prepared file is made by hand.
    QDir().mkpath(QFileInfo(RegistryStore::DefaultPath()).absolutePath());
    QString why;
    ASSERT_TRUE(WriteFileBytes(RegistryStore::DefaultPath(), "{not json", why));
    RegistryStore store;
    // The write fails and gives a reason, because storing its own content would replace text it
    // could not understand.
    EXPECT_FALSE(store.WriteString(QStringLiteral("HKEY_CURRENT_USER\\A"), QStringLiteral("v"),
                                   QStringLiteral("1"), why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(store.DeleteKey(QStringLiteral("HKEY_CURRENT_USER"), why));
    EXPECT_EQ(FileBytes(RegistryStore::DefaultPath()), QByteArray("{not json"));
    // Reading does not fail on such a file: the value is simply missing.
    EXPECT_FALSE(store.ReadString(QStringLiteral("HKEY_CURRENT_USER\\A"), QStringLiteral("v")));
}

// Only string values are values here: anything else in the file reads as missing.
TEST(RegistryStoreTest, OnlyStringsAreRead) {
    const PerUserFolders folders;
    QDir().mkpath(QFileInfo(RegistryStore::DefaultPath()).absolutePath());
    QString why;
    // The two backslashes are JSON's escape for one, since the raw literal passes them on
    // unchanged. The key in the file is HKEY_CURRENT_USER\A.
    ASSERT_TRUE(WriteFileBytes(RegistryStore::DefaultPath(),
                               R"({"keys":{"HKEY_CURRENT_USER\\A":{"n":5,"s":"text","o":{}}}})",
                               why));
    const RegistryStore store;
    EXPECT_FALSE(store.ReadString(QStringLiteral("HKEY_CURRENT_USER\\A"), QStringLiteral("n")));
    EXPECT_FALSE(store.ReadString(QStringLiteral("HKEY_CURRENT_USER\\A"), QStringLiteral("o")));
    EXPECT_EQ(store.ReadString(QStringLiteral("HKEY_CURRENT_USER\\A"), QStringLiteral("s")),
              QStringLiteral("text"));
}

// ---- INI files ---------------------------------------------------------------------------

// How a line of the file is read: one table, the file's text beside the value read (or
// nothing) for section "s", key "k".
TEST(IniFileTest, ReadsAsTheProfileFunctionsRead) {
    const PerUserFolders folders;
    const QString path = folders.path() + QStringLiteral("/read.ini");
    // Case and the blanks around names and values do not count, and a pair of equal quotes is
    // taken off, but a single or mixed one stays. The first section of the name and the first key
    // in it win: with [s] twice and the key only in the second, nothing is found. The first equals
    // sign ends the key, so k=a=b gives a=b.
    const std::pair<const char16_t*, std::optional<const char16_t*>> cases[] = {
        {u"[s]\r\nk=v\r\n", u"v"},
        {u"[S]\nK = v \n", u"v"},
        {u"  [ s ]  \r\n\tk\t=\tv w\t\r\n", u"v w"},
        {u"[s]\r\nk=\"a b\"\r\n", u"a b"},
        {u"[s]\r\nk='a'\r\n", u"a"},
        {u"[s]\r\nk=\"a'\r\n", u"\"a'"},
        {u"[s]\r\nk=\"\r\n", u"\""},
        {u"[s]\r\nk=\r\n", u""},
        {u"[s]\r\nk=a=b\r\n", u"a=b"},
        {u"[s]\r\nk=1\r\nk=2\r\n", u"1"},
        {u"[s]\r\nk=1\r\n[s]\r\nk=2\r\n", u"1"},
        {u"[s]\r\n[s]\r\nk=2\r\n", std::nullopt},
        {u"k=outside\r\n[s]\r\n", std::nullopt},
        {u"[s]\r\n;k=comment\r\n", std::nullopt},
        {u"[s]\r\nk\r\n", std::nullopt},
        {u"[t]\r\nk=v\r\n", std::nullopt},
        {u"[s] ; note\r\nk=v\r\n", u"v"},
        {u"[s]\r\nkk=v\r\n", std::nullopt},
        {u"[s]\r\nk=日本語\r\n", u"日本語"},
    };
    for (const auto& [text, expected] : cases) {
        QString why;
        ASSERT_TRUE(WriteStoredText(path, U(text), why));
        const std::optional<QString> read =
            ReadIniValue(path, QStringLiteral("s"), QStringLiteral("k"));
        // Keeps nothing found apart from an empty value: k= with no text has to read as an empty
        // string, not as missing.
        const std::optional<QString> want =
            expected ? std::optional<QString>(U(*expected)) : std::nullopt;
        EXPECT_EQ(read, want) << U(text).toStdString();
    }
    // Values are read to 255 characters and cut at a zero character.
    QString why;
    ASSERT_TRUE(WriteStoredText(path, QStringLiteral("[s]\r\nk=") + QString(300, u'x'), why));
    EXPECT_EQ(ReadIniValue(path, QStringLiteral("s"), QStringLiteral("k")), QString(255, u'x'));
    // The zero character is appended as a QChar, because U would end the text there.
    ASSERT_TRUE(WriteStoredText(path, QStringLiteral("[s]\r\nk=ab") + QChar(0) + u'c', why));
    EXPECT_EQ(ReadIniValue(path, QStringLiteral("s"), QStringLiteral("k")), QStringLiteral("ab"));
    EXPECT_FALSE(ReadIniValue(folders.path() + QStringLiteral("/none.ini"), QStringLiteral("s"),
                              QStringLiteral("k")));
}

TEST(IniFileTest, NamesThatWouldMakeLinesOfTheirOwn) {
    EXPECT_TRUE(IsUsableIniSection(U(u"設定 1")));
    EXPECT_TRUE(IsUsableIniKey(QStringLiteral("a[b]")));
    // A closing bracket would end the section line early, a line break would start a line of its
    // own, and an empty name is refused as well.
    for (const QString& section :
         {QString(), QStringLiteral("a]"), QStringLiteral("a\nb"), QStringLiteral("a\rb")})
        EXPECT_FALSE(IsUsableIniSection(section)) << section.toStdString();
    // An equals sign would move the border between key and value: a=b with the value c would read
    // back as the key a with the value b=c. Brackets do no harm in a key.
    for (const QString& key :
         {QString(), QStringLiteral("a=b"), QStringLiteral("a\nb"), QStringLiteral("a\r")})
        EXPECT_FALSE(IsUsableIniKey(key)) << key.toStdString();
}

// ---- Values kept by the setting attributes ---------------------------------------------

struct QuietRuntime {
    QuietRuntime() { rt.ErrorMode = ErrorModeValue::Continue; }
    // Runs the program directly on this object's runtime, without the engine object and its caller
    // key.
    void Run(const QString& program) { RunProgram(rt, program, QString(), false); }
    Runtime rt;
};

TEST(SettingAttributesTest, KeepTheirValuesForLaterSubsystems) {
    struct Case {
        const char16_t* program;
        // Checks the settings after the run. A function is used because the cases look at
        // different members and some look at two.
        std::function<bool(const SettingValues&)> holds;
    };
    // A heading is stored as 90 minus the given angle, brought into 0 to 359: 0 gives 90, 180
    // gives 270 and -30 gives 120. Red is 0x0000FF, so it sits in the lowest byte. Some cases use
    // another spelling of the same attribute. A tempo of 99999 ends as 0, and a JPEG quality that
    // is no number leaves the quality unset.
    const Case cases[] = {
        {u"色は、赤", [](const SettingValues& s) { return s.PenColor == 0x0000FF; }},
        {u"いろは　&h00FF00", [](const SettingValues& s) { return s.PenColor == 0x00FF00; }},
        {u"形は、「亀」",
         [](const SettingValues& s) {
             return s.TurtleImageRotates == kTrue && s.TurtlePicture.isEmpty();
         }},
        {u"かたちは、「a.png」",
         [](const SettingValues& s) {
             return s.TurtleImageRotates == kFalse && s.TurtlePicture == u"a.png";
         }},
        {u"位置は、「中央」", [](const SettingValues& s) { return s.TurtlePosition == u"中央"; }},
        {u"場所は、ピクチャー1",
         [](const SettingValues& s) { return s.DrawingSurface == u"ピクチャー1"; }},
        {u"向きは、0", [](const SettingValues& s) { return s.TurtleHeading == 90; }},
        {u"むきは、90", [](const SettingValues& s) { return s.TurtleHeading == 0; }},
        {u"向きは、180", [](const SettingValues& s) { return s.TurtleHeading == 270; }},
        {u"向きは、-30", [](const SettingValues& s) { return s.TurtleHeading == 120; }},
        {u"ふとさは、3", [](const SettingValues& s) { return s.LineWidth == 3; }},
        {u"音色は、5", [](const SettingValues& s) { return s.MidiInstrument == 5; }},
        {u"おんしょくは、２＋２", [](const SettingValues& s) { return s.MidiInstrument == 4; }},
        {u"テンポは、90", [](const SettingValues& s) { return s.MidiTempo == 90; }},
        {u"テンポは、99999", [](const SettingValues& s) { return s.MidiTempo == 0; }},
        {u"JPEG圧縮率は、80", [](const SettingValues& s) { return s.JpegQuality == 80; }},
        {u"JPEG圧縮率は、高い", [](const SettingValues& s) { return !s.JpegQuality; }},
        {u"JPEGプログレッシブは、-1",
         [](const SettingValues& s) { return s.JpegProgressive == -1; }},
        {u"ＦＴＰのサーバは、「ftp.example.jp」",
         [](const SettingValues& s) { return s.FtpServer == u"ftp.example.jp"; }},
        {u"ＦＴＰのユーザ名は、「名前」",
         [](const SettingValues& s) { return s.FtpUser == u"名前"; }},
        {u"設定ファイルは、「c:\\a.ini」",
         [](const SettingValues& s) { return s.SettingsFileName == u"c:\\a.ini"; }},
    };
    for (const Case& c : cases) {
        // A new runtime for each case, so a value set by one program cannot make the next one
        // pass.
        QuietRuntime q;
        q.Run(U(c.program));
        EXPECT_TRUE(c.holds(q.rt.Settings)) << U(c.program).toStdString();
    }
}

// 起動時設定 hands the program a command line only under a debugging host.
TEST(SettingAttributesTest, TheStartupSettingNeedsADebuggingHost) {
    QuietRuntime q;
    q.rt.CommandLineText = QStringLiteral("before");
    q.Run(U(u"起動時設定は、「abc」"));
    // Without the debugging host the line has no effect, and the text set before the run stays.
    EXPECT_EQ(q.rt.CommandLineText, QStringLiteral("before"));
    q.rt.DebugHost = kTrue;
    // The value is worked out as an expression: abc joined with d arrives as abcd.
    q.Run(U(u"起動時設定は、「abc」＆「d」"));
    EXPECT_EQ(q.rt.CommandLineText, QStringLiteral("abcd"));
}

TEST(SettingAttributesTest, TheFtpPasswordIsKeptOnlyUntilTheNextRun) {
    QuietRuntime q;
    // The password comes from an expression, and the colour is set with it so that the next run
    // has two things to clear.
    q.Run(U(u"ＦＴＰのパスワードは、「秘」＆「密」\r\n色は、赤"));
    EXPECT_EQ(q.rt.Settings.FtpPassword.Reveal(), U(u"秘密"));
    // It is no variable: nothing that lists or reads variables finds it.
    EXPECT_TRUE(q.rt.VariableNames.Names().isEmpty());
    // The run reset clears it, with the turtle's colour; what other runs keep stays.
    q.Run(U(u"ＦＴＰのサーバは、「s」"));
    // The second program does not mention the password, so it is the start of the new run that
    // removes it.
    EXPECT_TRUE(q.rt.Settings.FtpPassword.isEmpty());
    // The colour was 0x0000FF after the first run and is back at 0.
    EXPECT_EQ(q.rt.Settings.PenColor, 0);
    EXPECT_EQ(q.rt.Settings.FtpServer, QStringLiteral("s"));
}

}  // namespace
}  // namespace vorn
