#include "platform/native_library.h"

#include <dlfcn.h>
#include <ffi.h>
#include <QFile>
#include <algorithm>
#include <cstring>
#include <vector>

namespace vorn {

namespace {

const QString kDllSuffix = QStringLiteral(".dll");

// The stem a Windows library name stands for: "user32.dll" and "user32" give "user32";
// a name with another extension ("libc.so.6") has none.
std::optional<QString> DllStem(const QString& file) {
    if (file.endsWith(kDllSuffix, Qt::CaseInsensitive)) return file.chopped(kDllSuffix.size());
    if (!file.isEmpty() && !file.contains(u'.')) return file;
    return std::nullopt;
}

// The shared-object names a Windows library name maps to. Windows folds the case of
// file names and libraries here are mostly lower case, so the lower-case spelling is
// tried after the one written.
QStringList SharedObjectNames(const QString& stem) {
    QStringList names{QStringLiteral("lib") + stem + QStringLiteral(".so"),
                      stem + QStringLiteral(".so")};
    const QString lower = stem.toLower();
    if (lower != stem)
        names << QStringLiteral("lib") + lower + QStringLiteral(".so")
              << lower + QStringLiteral(".so");
    return names;
}

QString InFolder(const QString& folder, const QString& file) {
    if (folder.endsWith(u'/')) return folder + file;
    return folder + u'/' + file;
}

}  // namespace

QStringList NativeLibrary::SearchOrder(const QString& name, const QString& programFolder) {
    QString path = name;
    path.replace(u'\\', u'/');
    QStringList order;
    if (path.isEmpty()) return order;

    const qsizetype slash = path.lastIndexOf(u'/');
    const QString file = path.mid(slash + 1);
    const std::optional<QString> stem = DllStem(file);
    const QStringList sharedObjects = stem ? SharedObjectNames(*stem) : QStringList();

    if (slash >= 0) {
        // A folder was named: that folder only, never a search.
        const QString folder = path.left(slash + 1);
        order << path;
        for (const QString& candidate : sharedObjects)
            order << folder + candidate;
        order.removeDuplicates();
        return order;
    }

    // A bare name must never be found in the current folder first: planting a library
    // there would run its code. The program's own folder is what the program ships with.
    QString folder = programFolder;
    folder.replace(u'\\', u'/');
    if (!folder.isEmpty()) {
        order << InFolder(folder, file);
        for (const QString& candidate : sharedObjects)
            order << InFolder(folder, candidate);
    }
    order << sharedObjects << file;
    order.removeDuplicates();
    return order;
}

std::unique_ptr<NativeLibrary> NativeLibrary::Load(const QString& name,
                                                   const QString& programFolder) {
    for (const QString& candidate : SearchOrder(name, programFolder)) {
        // RTLD_NOW: a library with unresolved symbols fails here rather than in the middle
        // of a call.
        void* handle = dlopen(QFile::encodeName(candidate).constData(), RTLD_NOW | RTLD_LOCAL);
        if (handle) return std::unique_ptr<NativeLibrary>(new NativeLibrary(handle, candidate));
    }
    return nullptr;
}

NativeLibrary::NativeLibrary(void* handle, QString loadedAs)
    : handle_(handle), loadedAs_(std::move(loadedAs)) {}

NativeLibrary::~NativeLibrary() {
    dlclose(handle_);
}

void* NativeLibrary::Symbol(const QString& name) const {
    if (name.isEmpty()) return nullptr;
    return dlsym(handle_, name.toUtf8().constData());
}

NativeArgument NativeArgument::Integer(int32_t value) {
    NativeArgument argument;
    argument.integer_ = value;
    return argument;
}

NativeArgument NativeArgument::Text(const QByteArray& bytes, std::size_t minimumBuffer) {
    NativeArgument argument;
    argument.isText_ = true;
    const std::size_t size = std::max(static_cast<std::size_t>(bytes.size()) + 1, minimumBuffer);
    argument.buffer_ = QByteArray(static_cast<qsizetype>(size), '\0');
    std::memcpy(argument.buffer_.data(), bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return argument;
}

QByteArray NativeArgument::TextValue() const {
    const char* data = buffer_.constData();
    const void* zero = std::memchr(data, 0, static_cast<std::size_t>(buffer_.size()));
    const qsizetype length = zero ? static_cast<const char*>(zero) - data : buffer_.size();
    return QByteArray(data, length);
}

std::optional<int32_t> CallNative(void* address, std::span<NativeArgument> arguments) {
    if (!address) return std::nullopt;
    const std::size_t count = arguments.size();
    std::vector<ffi_type*> types(count);
    std::vector<void*> values(count);
    // libffi takes the address of every argument value; a text's value is its pointer.
    std::vector<char*> textPointers(count, nullptr);
    for (std::size_t i = 0; i < count; ++i) {
        NativeArgument& argument = arguments[i];
        if (argument.isText_) {
            textPointers[i] = argument.buffer_.data();
            types[i] = &ffi_type_pointer;
            values[i] = &textPointers[i];
        } else {
            types[i] = &ffi_type_sint32;
            values[i] = &argument.integer_;
        }
    }

    ffi_cif cif;
    if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, static_cast<unsigned>(count), &ffi_type_sint32,
                     types.data()) != FFI_OK)
        return std::nullopt;
    // An integral result narrower than a register comes back widened to ffi_arg.
    ffi_arg result = 0;
    ffi_call(&cif, FFI_FN(address), &result, values.data());
    return static_cast<int32_t>(result);
}

}  // namespace vorn
