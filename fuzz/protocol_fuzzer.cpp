// The editor protocol's line reader: any input, cut into pieces of varying size, split
// into lines and each line taken apart as a request, an answer or an error.

#include <QByteArrayView>
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "engine/serve.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte chooses the size of the pieces the input arrives in, so the
    // reader meets lines cut anywhere; a small bound makes the too-long path reachable.
    const size_t piece = 1 + data[0] % 97;
    const QByteArrayView input(data + 1, static_cast<qsizetype>(size - 1));
    vorn::ProtocolLineReader reader(256);
    qsizetype delivered = 0;
    const vorn::ProtocolLineReader::Sink sink{
        [&delivered](QByteArray line) {
            if (line.contains('\n')) std::abort();
            delivered += line.size() + 1;
            const vorn::ProtocolLine parsed = vorn::ParseProtocolLine(std::move(line));
            const bool isError = parsed.kind == vorn::ProtocolLine::Kind::Error;
            if (isError != (parsed.errorCode != 0)) std::abort();
            if (parsed.kind == vorn::ProtocolLine::Kind::Answer && parsed.message.isEmpty())
                std::abort();
        },
        [] {}};
    for (qsizetype at = 0; at < input.size(); at += static_cast<qsizetype>(piece))
        reader.Feed(input.sliced(at, std::min<qsizetype>(piece, input.size() - at)), sink);
    reader.End(sink);
    // Nothing is handed on that the input did not hold.
    if (delivered > input.size() + 1) std::abort();
    return 0;
}
