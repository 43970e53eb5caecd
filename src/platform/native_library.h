#pragma once
// Shared libraries named the way Windows programs name their DLLs ("user32.dll",
// "mylib.dll"), and calls into them with 32-bit integer and text arguments and a 32-bit
// integer result, made through libffi with the platform's default calling convention.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace vorn {

// Setting: the least size of the zero-filled buffer a text is handed over in. Native
// interfaces commonly take an output buffer and trust the caller to have made it long
// enough; a script cannot know how long, so every text gets at least this much room.
constexpr std::size_t kDefaultMinimumTextBuffer = 1024;

class NativeLibrary {
  public:
    // The files tried for a library name, in order. A name with a folder ("./x.dll",
    // "/opt/x.so", "sub\x.dll") is used as given, then as lib<stem>.so and <stem>.so
    // beside it. A bare name is looked for in the program's folder (as written, then as
    // lib<stem>.so and <stem>.so) and then through the system's library search, which
    // never looks in the current folder. "<stem>" is the name without ".dll"; a name
    // without any extension counts as ending in ".dll". Entries without a folder are
    // meant for the system search.
    static QStringList SearchOrder(const QString& name, const QString& programFolder);
    // The first entry of the search order that loads; nothing when none does.
    static std::unique_ptr<NativeLibrary> Load(const QString& name, const QString& programFolder);

    ~NativeLibrary();
    NativeLibrary(const NativeLibrary&) = delete;
    NativeLibrary& operator=(const NativeLibrary&) = delete;

    // The address of an exported symbol, or nullptr.
    void* Symbol(const QString& name) const;
    // The entry of the search order that loaded.
    const QString& LoadedAs() const { return loadedAs_; }

  private:
    NativeLibrary(void* handle, QString loadedAs);

    void* handle_;
    QString loadedAs_;
};

// One argument of a native call: a 32-bit integer passed by value, or a text passed as a
// pointer to its zero-terminated bytes, which the function may overwrite.
class NativeArgument {
  public:
    static NativeArgument Integer(int32_t value);
    // The bytes followed by zero bytes up to at least `minimumBuffer` bytes in all, and
    // always at least one zero byte after the text.
    static NativeArgument Text(const QByteArray& bytes,
                               std::size_t minimumBuffer = kDefaultMinimumTextBuffer);

    bool IsText() const { return isText_; }
    int32_t IntegerValue() const { return integer_; }
    // The buffer's content up to its first zero byte, as the function left it.
    QByteArray TextValue() const;
    std::size_t BufferSize() const { return static_cast<std::size_t>(buffer_.size()); }

  private:
    friend std::optional<int32_t> CallNative(void*, std::span<NativeArgument>);

    bool isText_ = false;
    int32_t integer_ = 0;
    QByteArray buffer_;
};

// Calls the function at `address` with the arguments in order, the platform's default
// calling convention and a 32-bit integer result. Nothing when the call cannot be made.
std::optional<int32_t> CallNative(void* address, std::span<NativeArgument> arguments);

}  // namespace vorn
