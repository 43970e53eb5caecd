/*
 * Drives the console user interface through in-memory streams and checks both the text it writes
 * and the answer it returns. A fixture feeds fixed bytes as the typed input and collects normal
 * and error output in two growing buffers, which the tests read back after a flush. Tables pair a
 * box style or a prompt with a typed line and the answer it must give, with a new console for each
 * row so that unread input cannot leak into the next one. A pipe without a reader plays the lost
 * output, and the last test pumps Qt events through the console.
 */
#include "platform/console_ui.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/button_sets.h"

namespace vorn {
namespace {

// A console over memory streams: `input` is what the user types.
class ConsoleFixture {
  public:
    // The stream reads straight from input_'s own storage, so that member must stay unchanged and
    // alive until in_ is closed. The caller's array may go away, because the fixture works on its
    // own copy.
    explicit ConsoleFixture(const QByteArray& input) : input_(input) {
        // fmemopen cannot open an empty buffer for reading everywhere; a read past
        // the given size is the end of input either way.
        in_ = fmemopen(input_.data(), static_cast<size_t>(std::max<qsizetype>(input_.size(), 1)),
                       "r");
        // For empty input the size was raised to 1, so the stream still holds one byte, the NUL
        // that ends the array's data. Consuming it here leaves the console nothing but the end of
        // input.
        if (input_.isEmpty()) std::fgetc(in_);
        // A memory stream stores its buffer pointer and size in these members only on a flush or a
        // close, and the buffer may move as it grows. Neither member may be used before one of
        // those calls.
        out_ = open_memstream(&outBuffer_, &outSize_);
        err_ = open_memstream(&errBuffer_, &errSize_);
        ui_ = std::make_unique<ConsoleUserInterface>(in_, out_, err_);
    }
    // The streams are closed before the buffers are freed: closing updates the pointers for the
    // last time, and from then on the memory belongs to this class.
    ~ConsoleFixture() {
        std::fclose(in_);
        std::fclose(out_);
        std::fclose(err_);
        std::free(outBuffer_);
        std::free(errBuffer_);
    }

    ConsoleUserInterface& ui() { return *ui_; }
    // Returns everything written since the console was made, not just what is new since the last
    // call. The flush has to come first because it brings outBuffer_ and outSize_ up to date.
    QString out() {
        std::fflush(out_);
        return QString::fromUtf8(outBuffer_, static_cast<qsizetype>(outSize_));
    }
    QString err() {
        std::fflush(err_);
        return QString::fromUtf8(errBuffer_, static_cast<qsizetype>(errSize_));
    }

  private:
    QByteArray input_;
    std::FILE* in_ = nullptr;
    std::FILE* out_ = nullptr;
    std::FILE* err_ = nullptr;
    char* outBuffer_ = nullptr;
    size_t outSize_ = 0;
    char* errBuffer_ = nullptr;
    size_t errSize_ = 0;
    std::unique_ptr<ConsoleUserInterface> ui_;
};

// Checks how a style number is split up and which buttons each set offers, in order. The order
// matters because the first button is the answer when the user gives no usable one.
TEST(UserInterfaceTest, ButtonSets) {
    // Sets 0 to 5 have their own buttons, while 9 falls back to OK alone.
    const std::vector<std::pair<int, std::vector<int>>> cases = {
        {0, {kAnswerOk}},
        {1, {kAnswerOk, kAnswerCancel}},
        {2, {kAnswerAbort, kAnswerRetry, kAnswerIgnore}},
        {3, {kAnswerYes, kAnswerNo, kAnswerCancel}},
        {4, {kAnswerYes, kAnswerNo}},
        {5, {kAnswerRetry, kAnswerCancel}},
        {9, {kAnswerOk}},
    };
    for (const auto& [set, buttons] : cases) {
        const std::span<const int> actual = ButtonsOf(set);
        EXPECT_EQ(std::vector<int>(actual.begin(), actual.end()), buttons) << set;
        EXPECT_EQ(FirstButtonOf(set), buttons.front()) << set;
    }
    // A style is the sum of a button set and an icon: 36 is 32 + 4, so the set is 4 (Yes and No)
    // and the icon is 32.
    EXPECT_EQ(ButtonSetOf(36), 4);
    EXPECT_EQ(IconOf(36), 32);
}

struct BoxCase {
    const char* what;
    // Button set plus icon number, as in 36 = 32 + 4.
    int style;
    // The raw UTF-8 bytes on the input stream, line break included. An empty array is the end of
    // input.
    QByteArray typed;
    int answer;
};

// A typed line may be an answer number or a button's name, in several spellings and widths.
// Whatever does not name a button of the box gives the first button at once, without a second
// question.
TEST(ConsoleUserInterfaceTest, MessageBoxAnswers) {
    // With style 4 the buttons are Yes and No: "7" is the number of No, while "1" is the number of
    // OK, which this box lacks, so the answer is Yes. Full-width "２" reads as 2 and gives Cancel
    // in set 1.
    const std::vector<BoxCase> cases = {
        {"OK only does not read", 0, "7\n", kAnswerOk},
        {"icon only does not read", 64, "7\n", kAnswerOk},
        {"number", 4, "7\n", kAnswerNo},
        {"number with icon", 36, "6\n", kAnswerYes},
        {"Japanese name", 4, "いいえ\n", kAnswerNo},
        {"Japanese name with spaces", 3, "\u3000キャンセル \n", kAnswerCancel},
        {"half-width katakana name", 1, "ｷｬﾝｾﾙ\n", kAnswerCancel},
        {"full-width digit", 1, "２\n", kAnswerCancel},
        {"OK in any case, CR LF line", 1, "ok\r\n", kAnswerOk},
        {"English word", 4, "No\n", kAnswerNo},
        {"abort", 2, "中止\n", kAnswerAbort},
        {"ignore", 2, "無視\n", kAnswerIgnore},
        {"retry", 5, "再試行\n", kAnswerRetry},
        {"empty line gives the first button", 4, "\n", kAnswerYes},
        {"end of input gives the first button", 2, "", kAnswerAbort},
        {"a button the box lacks", 4, "1\n", kAnswerYes},
        {"a number beyond the answers", 5, "8\n", kAnswerRetry},
        {"unknown word", 3, "maybe\n", kAnswerYes},
        {"last line without a line break", 4, "7", kAnswerNo},
    };
    for (const BoxCase& c : cases) {
        ConsoleFixture console(c.typed);
        EXPECT_EQ(console.ui().ShowMessage(QStringLiteral("続けますか"), c.style,
                                           QStringLiteral("Vornelia")),
                  c.answer)
            << c.what;
        // The output is the text and one newline. The title, the button names and a rejected
        // answer leave no trace on either stream.
        EXPECT_EQ(console.out(), QStringLiteral("続けますか\n")) << c.what;
        EXPECT_EQ(console.err(), QString()) << c.what;
    }
}

// Box a has only OK and leaves the input alone. Box b takes "7" (No), c the empty line (first
// button, Yes), d the word はい (Yes), and e meets the end of input and falls back to Yes. A box
// that read too much or too little would shift the answers after it.
TEST(ConsoleUserInterfaceTest, BoxesReadOneLineEach) {
    ConsoleFixture console("7\n\nはい\n");
    EXPECT_EQ(console.ui().ShowMessage(QStringLiteral("a"), 0, {}), kAnswerOk);
    EXPECT_EQ(console.ui().ShowMessage(QStringLiteral("b"), 4, {}), kAnswerNo);
    EXPECT_EQ(console.ui().ShowMessage(QStringLiteral("c"), 4, {}), kAnswerYes);
    EXPECT_EQ(console.ui().ShowMessage(QStringLiteral("d"), 4, {}), kAnswerYes);
    EXPECT_EQ(console.ui().ShowMessage(QStringLiteral("e"), 4, {}), kAnswerYes);
    EXPECT_EQ(console.out(), QStringLiteral("a\nb\nc\nd\ne\n"));
}

// CR LF, a lone CR and a lone LF each become one newline, and one more ends the text. CR LF must
// count as a single break, or "a\r\nb" would show an empty line between a and b.
TEST(ConsoleUserInterfaceTest, LineBreaksInTextsBecomeNewlines) {
    ConsoleFixture console("");
    console.ui().ShowMessage(QStringLiteral("a\r\nb\rc\nd"), 0, {});
    console.ui().ShowError(QStringLiteral("x\r\ny"), 17, {});
    EXPECT_EQ(console.out(), QStringLiteral("a\nb\nc\nd\n"));
    EXPECT_EQ(console.err(), QStringLiteral("x\ny\n"));
}

// Style 65 is 64 + 1, a box with OK and Cancel, yet ShowError returns OK without waiting for the
// user. The typed "2" would have meant Cancel had it been read here.
TEST(ConsoleUserInterfaceTest, ErrorsGoToTheErrorStreamAndAnswerOk) {
    ConsoleFixture console("2\n");
    EXPECT_EQ(console.ui().ShowError(QStringLiteral("知らない命令です。"), 65, {}), kAnswerOk);
    EXPECT_EQ(console.err(), QStringLiteral("知らない命令です。\n"));
    EXPECT_EQ(console.out(), QString());
    // The error box read nothing: the typed line is still there for the next box.
    EXPECT_EQ(console.ui().ShowMessage(QStringLiteral("q"), 1, {}), kAnswerCancel);
}

// Output that cannot be written any more (a closed pipe, a full disk) is said once, for
// every kind of box, so the run can end.
TEST(ConsoleUserInterfaceTest, ALostOutputIsReportedOnce) {
    ::signal(SIGPIPE, SIG_IGN);
    // SIGPIPE is ignored at this point, so a write to a pipe without a reader fails with an error
    // the console can notice. With the default action the signal would end the test process.
    for (const char* box : {"message", "error", "question"}) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        ::close(fds[0]);  // the reader has gone
        // The stream takes over the write end, so closing the stream later also closes the
        // descriptor.
        std::FILE* broken = ::fdopen(fds[1], "w");
        std::FILE* nothing = std::fopen("/dev/null", "r");
        ASSERT_TRUE(broken && nothing);
        // One broken stream serves as both normal and error output, so each kind of box runs into
        // the failure whichever stream it writes to.
        ConsoleUserInterface ui(nothing, broken, broken);
        int lost = 0;
        ui.SetOutputLost([&lost] { ++lost; });
        // Three boxes of the same kind fail one after another. The callback may run only for the
        // first, while OutputLost stays true afterwards.
        for (int i = 0; i < 3; ++i) {
            if (QLatin1String(box) == u"message") ui.ShowMessage(QStringLiteral("x"), 0, {});
            if (QLatin1String(box) == u"error") ui.ShowError(QStringLiteral("x"), 0, {});
            if (QLatin1String(box) == u"question") ui.AskText(QStringLiteral("x"), {}, {});
        }
        EXPECT_EQ(lost, 1) << box;
        EXPECT_TRUE(ui.OutputLost()) << box;
        std::fclose(broken);
        std::fclose(nothing);
    }
    ::signal(SIGPIPE, SIG_DFL);
    // Output that is written is no loss.
    ConsoleFixture console("");
    // The counterpart with a working stream: the callback stays silent and the flag stays false.
    int lost = 0;
    console.ui().SetOutputLost([&lost] { ++lost; });
    console.ui().ShowMessage(QStringLiteral("x"), 0, {});
    EXPECT_EQ(lost, 0);
    EXPECT_FALSE(console.ui().OutputLost());
}

struct AskCase {
    const char* what;
    QByteArray typed;
    // Empty when there is no answer at all, which differs from an answer that is an empty string.
    std::optional<QString> answer;
};

// An empty line means the user accepts the default text, while the end of input means nobody
// answered, so the default is not used. Only the line break is removed from a line; spaces belong
// to the answer.
TEST(ConsoleUserInterfaceTest, AskTextReadsOneLine) {
    const std::vector<AskCase> cases = {
        {"a line", "太郎\nnext\n", QStringLiteral("太郎")},
        {"CR LF line", "abc\r\n", QStringLiteral("abc")},
        {"spaces are kept", " a b \n", QStringLiteral(" a b ")},
        {"empty line takes the default text", "\n", QStringLiteral("初期値")},
        {"empty CR LF line takes the default text", "\r\nnext\n", QStringLiteral("初期値")},
        {"a space is an answer", " \n", QStringLiteral(" ")},
        {"last line without a line break", "abc", QStringLiteral("abc")},
        {"end of input is no answer, whatever the default", "", std::nullopt},
    };
    for (const AskCase& c : cases) {
        ConsoleFixture console(c.typed);
        const std::optional<QString> answer = console.ui().AskText(
            QStringLiteral("名前は？"), QStringLiteral("Vornelia"), QStringLiteral("初期値"));
        // Presence is compared first, so the texts are only dereferenced when both sides have one.
        EXPECT_EQ(answer.has_value(), c.answer.has_value()) << c.what;
        if (answer && c.answer) {
            EXPECT_EQ(*answer, *c.answer) << c.what;
        }
        EXPECT_EQ(console.out(), QStringLiteral("名前は？\n")) << c.what;
    }
}

TEST(ConsoleUserInterfaceTest, ProcessEventsIsCheapAndStillDeliversEvents) {
    std::unique_ptr<QCoreApplication> application;
    // Qt allows one application object per process and needs it to deliver timers, so one is made
    // only if no other test has left one behind.
    if (QCoreApplication::instance() == nullptr) {
        // QCoreApplication keeps references to argc and argv, so both must live as long as it
        // does. Static storage guarantees that.
        static int argc = 1;
        static char name[] = "console_ui_test";
        static char* argv[] = {name, nullptr};
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    ConsoleFixture console("");
    bool delivered = false;
    // A zero timeout makes the timer due at once, but its function runs only when something
    // processes events, and here only the console does.
    QTimer::singleShot(0, [&delivered] { delivered = true; });

    // A million calls are a statement loop's worth (what they cost is a bench figure:
    // every statement of bench/programs makes one). The timer still fires among them,
    // or soon after; the deadline only keeps a broken pump from hanging the test.
    for (int i = 0; i < 1000000; ++i)
        console.ui().ProcessEvents();
    QElapsedTimer deadline;
    deadline.start();
    while (!delivered && deadline.elapsed() < 60000)
        console.ui().ProcessEvents();
    EXPECT_TRUE(delivered);
}

}  // namespace
}  // namespace vorn
