// The tail reader of attached programs: any bytes after an executable image, parsed,
// decoded and extracted into a folder of the fuzzer's own.

#include <QByteArrayView>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

#include "engine/attached_program.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir* folder = new QTemporaryDir;
    if (!folder->isValid()) std::abort();
    const QByteArrayView tail(data, static_cast<qsizetype>(size));
    const vorn::AttachedTail parsed = vorn::ParseTail(tail);
    for (const vorn::AttachedBlock& block : parsed.Blocks) {
        // What the parser answers must lie inside the tail and be a plain name.
        if (block.Offset < 0 || block.Size < 0 || block.Offset + block.Size > tail.size())
            std::abort();
        if (vorn::SafeFileName(block.Name) != block.Name) std::abort();
    }
    const QStringList written = vorn::ExtractBlocks(tail, parsed.Blocks, folder->path());
    for (const QString& name : written) {
        // By the full path: Qt would take a name that begins with ":" for a resource.
        QFile file(folder->path() + u'/' + name);
        if (!file.exists()) std::abort();
        file.remove();
    }
    // The encoding reads back what it wrote.
    bool utf8 = false;
    const QByteArray encoded = vorn::EncodeProgramText(parsed.ProgramText, &utf8);
    QString expected = parsed.ProgramText;
    expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    expected.replace(u'\r', u'\n');
    expected.replace(u'\n', QStringLiteral("\r\n"));
    if (vorn::DecodeProgramText(encoded, utf8) != expected) std::abort();
    return 0;
}
