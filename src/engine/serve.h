#pragma once
// The editor protocol: an editor starts `vornelia --serve` and talks to the engine in
// JSON objects, one per line, requests on the input and responses and events on the
// output (docs/editor-protocol.md).

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <cstdio>
#include <functional>

namespace vorn {

// Serves one editor until its input ends; answers the exit status (0). Uses the
// application the caller made (a QApplication gives programs real windows) or, with
// none, a core application of its own. The streams are used through their file
// descriptors: nothing may have been read from `in` through stdio before.
int ServeMain(std::FILE* in, std::FILE* out);

// A line longer than this is dropped rather than held in memory.
inline constexpr qsizetype kMaxProtocolLineBytes = qsizetype(64) * 1024 * 1024;

// The editor's input cut into lines as it arrives, in pieces of any size. A line
// longer than the bound is dropped unread; it is reported once, where it began.
class ProtocolLineReader {
  public:
    struct Sink {
        std::function<void(QByteArray line)> line;  // a complete line, without "\n"
        std::function<void()> tooLong;
    };

    explicit ProtocolLineReader(qsizetype maxLineBytes = kMaxProtocolLineBytes)
        : maxLineBytes_(maxLineBytes) {}
    void Feed(QByteArrayView bytes, const Sink& sink);
    // The input ended: what is left is its last line.
    void End(const Sink& sink);

  private:
    void Deliver(QByteArray line, const Sink& sink);

    qsizetype maxLineBytes_;
    QByteArray pending_;
    bool skippingLongLine_ = false;
};

// What one line of the editor holds.
struct ProtocolLine {
    enum class Kind { Blank, Request, Answer, Error };
    Kind kind = Kind::Blank;
    QJsonValue id;        // null when the line gives none
    QString method;       // a request's
    QJsonObject params;   // a request's
    QJsonObject message;  // an answer's whole object
    int errorCode = 0;    // an error's, to be sent back with `id`
    QString errorMessage;
};

ProtocolLine ParseProtocolLine(QByteArray line);

}  // namespace vorn
