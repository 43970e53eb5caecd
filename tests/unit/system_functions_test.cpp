// The system-information functions: the emulated Windows profile, the texts built from
// font names and window titles, and the answers of a process without a GUI application.

#include <gtest/gtest.h>

#include "core/runtime.h"
#include "functions/desktop_lists.h"
#include "language/values.h"
#include "platform/desktop.h"
#include "platform/windows_profile.h"

namespace vorn {
namespace {

// Checks the system-information functions on two levels: text helpers called directly, and
// expressions that ValueOf evaluates in a Runtime. The expected values are UTF-16 literals turned
// into QString by U, so Japanese names and texts compare exactly. Two pieces of process-wide state
// steer the answers, the profile environment variable and the desktop registered with SetDesktop.
// A test that changes either has to put it back, or later tests in the same process would see it.
QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Sets the profile variable for one scope and puts the old value back.
class ProfileVariable {
  public:
    explicit ProfileVariable(const char* value) : saved_(qgetenv(kWindowsVersionVariable)) {
        // qgetenv returns an empty array both for an unset and for an empty variable, so this flag
        // tells the destructor which of the two to restore. It has to be read before the branch
        // below changes the environment.
        had_ = qEnvironmentVariableIsSet(kWindowsVersionVariable);
        if (value != nullptr)
            qputenv(kWindowsVersionVariable, value);
        else
            qunsetenv(kWindowsVersionVariable);
    }
    ~ProfileVariable() {
        if (had_)
            qputenv(kWindowsVersionVariable, saved_);
        else
            qunsetenv(kWindowsVersionVariable);
    }

  private:
    QByteArray saved_;
    bool had_ = false;
};

// One row: a value of the variable and the three answers it must give. A nullptr removes the
// variable, while "" sets it to nothing.
struct VersionCase {
    const char* variable;  // nullptr: not set
    const char16_t* version;
    const char16_t* build;
    const char16_t* kind;
};

// Names match whatever their case and surrounding spaces. A value that cannot be used, such as "nt
// 6" without a minor version or the unknown family "os2", gives the same answers as no value: 5.1,
// build 2600. A missing build counts as 0, and 131073, being 2 * 65536 + 1, is told as 1.
TEST(WindowsProfile, WhatTheFunctionsTellForEachProfile) {
    const VersionCase cases[] = {
        {nullptr, u"5.1", u"2600", u"Windows XP"},
        {"", u"5.1", u"2600", u"Windows XP"},
        {"no such windows", u"5.1", u"2600", u"Windows XP"},
        {"95", u"4.0", u"950", u"Windows 95"},
        {"98", u"4.10", u"1998", u"Windows 98"},
        {"98SE", u"4.10", u"2222", u"Windows 98"},
        {"Me", u"4.90", u"3000", u"Windows Me"},
        {"nt4", u"4.0", u"1381", u"Windows NT4.0"},
        {"2000", u"5.0", u"2195", u"Windows 2000"},
        {" xp ", u"5.1", u"2600", u"Windows XP"},
        {"vista", u"6.0", u"6002", u"Windows NT"},
        {"7", u"6.1", u"7601", u"Windows NT"},
        {"10", u"10.0", u"19045", u"Windows NT"},
        {"11", u"10.0", u"22631", u"Windows NT"},
        // Spelt out: the family picks the table, the figures the row.
        {"9x 4.10.2222", u"4.10", u"2222", u"Windows 98"},
        {"9x 4.1.1", u"4.1", u"1", u"Windows 9x"},
        {"NT 6.0.6000", u"6.0", u"6000", u"Windows NT"},
        {"nt 5.1", u"5.1", u"0", u"Windows XP"},
        {"nt 3.51.1057", u"3.51", u"1057", u"Windows NT"},
        {"other 3.10.0", u"3.10", u"0", u""},
        // Only the low 16 bits of a build number are told.
        {"nt 10.0.131073", u"10.0", u"1", u"Windows NT"},
        {"nt 6", u"5.1", u"2600", u"Windows XP"},
        {"os2 4.0.1", u"5.1", u"2600", u"Windows XP"},
    };
    for (const VersionCase& c : cases) {
        // Declared before the Runtime, so it is destroyed after it and the profile holds for the
        // Runtime's whole life.
        const ProfileVariable variable(c.variable);
        Runtime rt;
        // A std::string must not be built from nullptr, so the unset case gets a label of its own.
        const std::string label = c.variable != nullptr ? c.variable : "(unset)";
        EXPECT_EQ(ValueOf(rt, U(u"ウィンドウズのバージョン")), U(c.version)) << label;
        EXPECT_EQ(ValueOf(rt, U(u"ウィンドウズのビルド番号")), U(c.build)) << label;
        EXPECT_EQ(ValueOf(rt, U(u"ウィンドウズの種類")), U(c.kind)) << label;
    }
}

TEST(WindowsProfile, ProductNamesFollowFamilyAndVersion) {
    using F = WindowsFamily;
    // The same figures name different products in different families.
    EXPECT_EQ(WindowsProductName({F::Windows9x, 4, 0, 0}), U(u"Windows 95"));
    EXPECT_EQ(WindowsProductName({F::WindowsNT, 4, 0, 0}), U(u"Windows NT4.0"));
    // Figures with no name in their own family fall back to the family's general name: 5.1 is XP
    // only under NT, and 4.10 is 98 only under 9x.
    EXPECT_EQ(WindowsProductName({F::Windows9x, 5, 1, 0}), U(u"Windows 9x"));
    EXPECT_EQ(WindowsProductName({F::WindowsNT, 4, 10, 0}), U(u"Windows NT"));
    EXPECT_EQ(WindowsProductName({F::Other, 5, 1, 0}), QString());
}

// Only a leading @ marks a vertical form, so "Ahem@" stays. The eight entries shrink to four: two
// vertical forms, one repeat and the empty name drop out.
TEST(DesktopTexts, FontListLeavesOutVerticalFormsAndRepeats) {
    const QStringList families = {U(u"IPAGothic"),     U(u"@IPAGothic"), U(u"DejaVu Sans"),
                                  U(u"IPAGothic"),     QString(),        U(u"@ＭＳ ゴシック"),
                                  U(u"ＭＳ ゴシック"), U(u"Ahem@")};
    EXPECT_EQ(FontListText(families), U(u"Ahem@,DejaVu Sans,IPAGothic,ＭＳ ゴシック"));
    // Whatever order the platform lists them in, the text is the same.
    QStringList reversed(families.rbegin(), families.rend());
    EXPECT_EQ(FontListText(reversed), FontListText(families));
    EXPECT_EQ(FontListText({}), QString());
}

TEST(DesktopTexts, WindowListEndsEveryTitleWithAComma) {
    EXPECT_EQ(WindowListText({U(u"メモ帳"), QString(), U(u"電卓")}), U(u"メモ帳,電卓,"));
    // Separators in a title are escaped, so the list splits into its titles.
    EXPECT_EQ(WindowListText({U(u"一、二")}), U(u"一{//}二,"));
    // A title ends at its first NUL. The explicit length is needed to get the NUL into the QString
    // at all; in the next case nothing precedes it, so the title counts as empty and adds no
    // comma.
    EXPECT_EQ(WindowListText({QString::fromUtf16(u"前\0後", 3)}), U(u"前,"));
    EXPECT_EQ(WindowListText({QString::fromUtf16(u"\0後", 2)}), QString());
    EXPECT_EQ(WindowListText({}), QString());
}

TEST(DesktopTexts, ActiveWindowTitleFitsTheClassicBuffer) {
    const QString longTitle(300, u'題');
    // 300 units are cut to 255; a NUL ends the title earlier.
    EXPECT_EQ(ShortWindowTitle(longTitle), QString(255, u'題'));
    EXPECT_EQ(ShortWindowTitle(QString::fromUtf16(u"窓\0残り", 4)), U(u"窓"));
    EXPECT_EQ(ShortWindowTitle(U(u"窓")), U(u"窓"));
}

TEST(DesktopTexts, LineBreaksFromOutsideBecomeCrLf) {
    EXPECT_EQ(WithWindowsLineBreaks(U(u"a\nb")), U(u"a\r\nb"));
    // An existing CR LF pair counts as one break and stays as it is, while a lone CR or LF becomes
    // a pair, so the two final LFs give two pairs.
    EXPECT_EQ(WithWindowsLineBreaks(U(u"a\r\nb\rc\n\n")), U(u"a\r\nb\r\nc\r\n\r\n"));
    EXPECT_EQ(WithWindowsLineBreaks(U(u"一行")), U(u"一行"));
}

// The unit tests link no widget side: the functions answer for an empty desktop.
TEST(DesktopFunctions, AnswerWithoutAGuiApplication) {
    Runtime rt;
    const struct {
        const char16_t* expression;
        const char16_t* expected;
    } cases[] = {
        {u"貼り付け", u""},
        {u"画面の幅", u"0"},
        {u"画面の高さ", u"0"},
        {u"画面のマウスの横", u"0"},
        {u"画面のマウスの縦", u"0"},
        {u"フォント一覧", u""},
        {u"起動中プログラム一覧", u""},
        {u"アクティブウィンドウの名前", u""},
    };
    for (const auto& c : cases) {
        // Cleared for each expression, so the check below sees only an error raised by this one.
        rt.LastErrorNumber = 0;
        EXPECT_EQ(ValueOf(rt, U(c.expression)), U(c.expected)) << U(c.expression).toStdString();
        EXPECT_EQ(rt.LastErrorNumber, 0);
    }
}

// A desktop that answers what a test puts in it.
class FixedDesktop final : public Desktop {
  public:
    QString clipboard;
    QStringList titles;
    QString active;
    QString ClipboardText() override { return clipboard; }
    QSize ScreenSize() override { return QSize(1024, 768); }
    QPoint CursorPosition() override { return QPoint(-5, 700); }
    QStringList FontFamilies() override { return {U(u"@縦"), U(u"横")}; }
    QStringList TopLevelWindowTitles() override { return titles; }
    QString ActiveWindowTitle() override { return active; }
};

TEST(DesktopFunctions, ReadTheRegisteredDesktop) {
    FixedDesktop desktop;
    desktop.clipboard = U(u"写し\r\n二行目");
    desktop.titles = {U(u"窓、一"), U(u"窓二")};
    desktop.active = U(u"窓二");
    // The registered object is a local of this test, so it has to be unregistered before the scope
    // ends. The EXPECT checks between carry on after a failure and so still reach that call; an
    // ASSERT would return early and leave a dangling pointer.
    SetDesktop(&desktop);
    Runtime rt;
    EXPECT_EQ(ValueOf(rt, U(u"貼り付け")), desktop.clipboard);
    EXPECT_EQ(ValueOf(rt, U(u"画面の幅")), U(u"1024"));
    EXPECT_EQ(ValueOf(rt, U(u"画面の高さ")), U(u"768"));
    EXPECT_EQ(ValueOf(rt, U(u"画面のマウスの横")), U(u"-5"));
    EXPECT_EQ(ValueOf(rt, U(u"画面のマウスの縦")), U(u"700"));
    EXPECT_EQ(ValueOf(rt, U(u"フォント一覧")), U(u"横"));
    EXPECT_EQ(ValueOf(rt, U(u"起動中プログラム一覧")), U(u"窓{//}一,窓二,"));
    EXPECT_EQ(ValueOf(rt, U(u"アクティブウィンドウの名前")), U(u"窓二"));
    SetDesktop(nullptr);
    // The same Runtime now answers as for an empty desktop, so the desktop is looked up at each
    // call and not kept from the Runtime's creation.
    EXPECT_EQ(ValueOf(rt, U(u"貼り付け")), QString());
}

}  // namespace
}  // namespace vorn
