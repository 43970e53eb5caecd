// Loading shared libraries by Windows-style names and calling into them through libffi.

#include "platform/native_library.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <vector>

namespace vorn {
namespace {

const QString kTestLibrary = QStringLiteral(VORNELIA_TEST_LIBRARY);
const QString kDecoyLibrary = QStringLiteral(VORNELIA_TEST_DECOY_LIBRARY);

struct SearchCase {
    const char16_t* name;
    const char16_t* programFolder;
    std::vector<const char16_t*> expected;
};

const SearchCase kSearchCases[] = {
    {u"mylib.dll",
     u"/prog",
     {u"/prog/mylib.dll", u"/prog/libmylib.so", u"/prog/mylib.so", u"libmylib.so", u"mylib.so",
      u"mylib.dll"}},
    // Without a program folder only the system's search is left.
    {u"mylib.dll", u"", {u"libmylib.so", u"mylib.so", u"mylib.dll"}},
    // No extension stands for ".dll".
    {u"mylib",
     u"/prog/",
     {u"/prog/mylib", u"/prog/libmylib.so", u"/prog/mylib.so", u"libmylib.so", u"mylib.so",
      u"mylib"}},
    // The written case first, then lower case.
    {u"MyLib.DLL",
     u"/p",
     {u"/p/MyLib.DLL", u"/p/libMyLib.so", u"/p/MyLib.so", u"/p/libmylib.so", u"/p/mylib.so",
      u"libMyLib.so", u"MyLib.so", u"libmylib.so", u"mylib.so", u"MyLib.DLL"}},
    // A shared-object name is looked for under its own name only.
    {u"libc.so.6", u"/p", {u"/p/libc.so.6", u"libc.so.6"}},
    {u"C:\\progs\\mylib.dll",
     u"/p",
     {u"C:/progs/mylib.dll", u"C:/progs/libmylib.so", u"C:/progs/mylib.so"}},
    // A name with a folder is used as given, then as shared objects in that folder.
    {u"./mylib.dll", u"/p", {u"./mylib.dll", u"./libmylib.so", u"./mylib.so"}},
    {u"sub\\mylib.dll", u"/p", {u"sub/mylib.dll", u"sub/libmylib.so", u"sub/mylib.so"}},
    {u"/opt/lib/libx.so", u"/p", {u"/opt/lib/libx.so"}},
    {u"", u"/p", {}},
};

TEST(NativeLibrary, SearchOrder) {
    for (const SearchCase& c : kSearchCases) {
        QStringList expected;
        for (const char16_t* entry : c.expected)
            expected << QString::fromUtf16(entry);
        const QString name = QString::fromUtf16(c.name);
        EXPECT_EQ(NativeLibrary::SearchOrder(name, QString::fromUtf16(c.programFolder)), expected)
            << name.toStdString();
    }
}

// Every entry without a folder goes to the system's search, which never looks in the
// current folder; the rest are the program's folder or a folder the name gave.
TEST(NativeLibrary, BareNamesNeverNameTheCurrentFolder) {
    for (const QString& name :
         {QStringLiteral("a.dll"), QStringLiteral("a"), QStringLiteral("liba.so")}) {
        for (const QString& entry : NativeLibrary::SearchOrder(name, QStringLiteral("/prog"))) {
            EXPECT_FALSE(entry.startsWith(QStringLiteral("./"))) << entry.toStdString();
            EXPECT_TRUE(!entry.contains(u'/') || entry.startsWith(QStringLiteral("/prog/")))
                << entry.toStdString();
        }
    }
}

std::unique_ptr<NativeLibrary> LoadTestLibrary() {
    return NativeLibrary::Load(kTestLibrary, QString());
}

// The arguments are those the function sees: what it writes into a text stays there.
int32_t Call(const NativeLibrary& library, const char* function,
             std::vector<NativeArgument>& args) {
    void* address = library.Symbol(QString::fromLatin1(function));
    EXPECT_NE(address, nullptr) << function;
    const std::optional<int32_t> result = CallNative(address, args);
    EXPECT_TRUE(result.has_value()) << function;
    return result.value_or(-999999);
}

int32_t Call(const NativeLibrary& library, const char* function,
             std::vector<NativeArgument>&& args) {
    return Call(library, function, args);
}

TEST(NativeLibrary, IntegerArguments) {
    auto library = LoadTestLibrary();
    ASSERT_TRUE(library);
    using A = NativeArgument;
    EXPECT_EQ(Call(*library, "vorntest_answer", {}), 42);
    EXPECT_EQ(Call(*library, "vorntest_identity", {A::Integer(100)}), 101);
    EXPECT_EQ(Call(*library, "vorntest_add", {A::Integer(3), A::Integer(4)}), 7);
    EXPECT_EQ(Call(*library, "vorntest_add", {A::Integer(-10), A::Integer(4)}), -6);
    EXPECT_EQ(Call(*library, "vorntest_add", {A::Integer(2147483647), A::Integer(1)}),
              -2147483647 - 1);
    std::vector<NativeArgument> eight;
    for (int i = 1; i <= 8; ++i)
        eight.push_back(A::Integer(i));
    EXPECT_EQ(Call(*library, "vorntest_weighted_sum", eight), 204);
    EXPECT_EQ(Call(*library, "vorntest_mixed", {A::Integer(1), A::Text("abc"), A::Integer(2)}),
              1032);
}

TEST(NativeLibrary, TextBuffers) {
    auto library = LoadTestLibrary();
    ASSERT_TRUE(library);
    using A = NativeArgument;

    EXPECT_EQ(A::Text("ab").BufferSize(), kDefaultMinimumTextBuffer);
    EXPECT_EQ(A::Text("ab", 8).BufferSize(), 8u);
    EXPECT_EQ(A::Text(QByteArray(2000, 'x')).BufferSize(), 2001u);
    EXPECT_EQ(A::Text("abc", 2).BufferSize(), 4u);  // always room for the zero byte

    EXPECT_EQ(Call(*library, "vorntest_byte_length", {A::Text("hello")}), 5);
    EXPECT_EQ(Call(*library, "vorntest_byte_at", {A::Text("\x93\xFA"), A::Integer(0)}), 0x93);

    // The room after the text is zero-filled up to the minimum.
    const int32_t room = static_cast<int32_t>(kDefaultMinimumTextBuffer) - 3;
    EXPECT_EQ(Call(*library, "vorntest_room_after", {A::Text("ab"), A::Integer(room)}), room);

    std::vector<NativeArgument> hello{A::Text("                                ")};
    EXPECT_EQ(Call(*library, "vorntest_write_hello", hello), 5);
    EXPECT_EQ(hello[0].TextValue(), QByteArray("hello"));

    // A function may write more than the text held, up to the minimum.
    std::vector<NativeArgument> filled{A::Text(""), A::Integer(1000), A::Integer('x')};
    EXPECT_EQ(Call(*library, "vorntest_fill", filled), 1000);
    EXPECT_EQ(filled[0].TextValue(), QByteArray(1000, 'x'));
    EXPECT_EQ(filled[1].IntegerValue(), 1000);
}

TEST(NativeLibrary, MissingLibraryAndSymbol) {
    EXPECT_FALSE(NativeLibrary::Load(QStringLiteral("vorntest_no_such_library.dll"), QString()));
    EXPECT_FALSE(NativeLibrary::Load(QString(), QString()));
    auto library = LoadTestLibrary();
    ASSERT_TRUE(library);
    EXPECT_EQ(library->Symbol(QStringLiteral("vorntest_no_such_function")), nullptr);
    EXPECT_EQ(library->Symbol(QString()), nullptr);
    EXPECT_FALSE(CallNative(nullptr, {}).has_value());
}

TEST(NativeLibrary, SystemLibrary) {
    auto libc = NativeLibrary::Load(QStringLiteral("libc.so.6"), QString());
    ASSERT_TRUE(libc);
    EXPECT_EQ(Call(*libc, "strlen", {NativeArgument::Text("hello")}), 5);
    EXPECT_EQ(Call(*libc, "abs", {NativeArgument::Integer(-42)}), 42);
}

// Restores the current folder when a test changed it.
class CurrentFolderGuard {
  public:
    CurrentFolderGuard() : saved_(QDir::currentPath()) {}
    ~CurrentFolderGuard() { QDir::setCurrent(saved_); }

  private:
    QString saved_;
};

int32_t IdentityOf(const NativeLibrary& library) {
    return Call(library, "vorntest_identity", {NativeArgument::Integer(0)});
}

TEST(NativeLibrary, ProgramFolderBeforeSystemAndNeverTheCurrentFolder) {
    QTemporaryDir program;
    QTemporaryDir current;
    ASSERT_TRUE(program.isValid() && current.isValid());
    ASSERT_TRUE(QFile::copy(kTestLibrary, program.filePath(QStringLiteral("libmylib.so"))));
    for (const QString& planted :
         {QStringLiteral("libmylib.so"), QStringLiteral("mylib.so"), QStringLiteral("mylib.dll"),
          QStringLiteral("libonlyhere.so"), QStringLiteral("onlyhere.dll")})
        ASSERT_TRUE(QFile::copy(kDecoyLibrary, current.filePath(planted)));

    CurrentFolderGuard guard;
    ASSERT_TRUE(QDir::setCurrent(current.path()));

    auto found = NativeLibrary::Load(QStringLiteral("mylib.dll"), program.path());
    ASSERT_TRUE(found);
    EXPECT_EQ(IdentityOf(*found), 1);
    EXPECT_EQ(found->LoadedAs(), program.filePath(QStringLiteral("libmylib.so")));

    EXPECT_FALSE(NativeLibrary::Load(QStringLiteral("onlyhere.dll"), program.path()));
    EXPECT_FALSE(NativeLibrary::Load(QStringLiteral("mylib.dll"), QString()));

    // An explicitly relative path is the caller's own choice of folder.
    auto relative = NativeLibrary::Load(QStringLiteral("./mylib.dll"), program.path());
    ASSERT_TRUE(relative);
    EXPECT_EQ(IdentityOf(*relative), 2);

    auto absolute = NativeLibrary::Load(program.filePath(QStringLiteral("mylib.dll")), QString());
    ASSERT_TRUE(absolute);
    EXPECT_EQ(IdentityOf(*absolute), 1);
}

}  // namespace
}  // namespace vorn
