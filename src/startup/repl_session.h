#pragma once
// The interactive mode's session, without the terminal: lines gather into chunks until
// every block they open has ended, and each chunk runs through the public engine in the
// state the earlier chunks left.
//
//   もし …なら … もし終わり      a block of もし
//   …繰り返 … 繰り返し終わり     a loop without a one-line body
//   手順は … 終わり               a procedure: kept, and part of every later run
//
// The engine keeps variables between runs (a run that keeps the state); procedures live
// in the program text, so the session hands every run the definitions so far after the
// chunk. The chunk comes first, so the line numbers of its reports are its own.

#include <QString>
#include <QStringList>
#include <vector>

namespace vornelia {
class Vorn;
}

namespace vorn {

class BlockCollector {
  public:
    // Adds a line; true when the lines gathered so far form a whole chunk.
    bool Add(const QString& line);
    // Lines are gathered that wait for the end of a block.
    bool Pending() const { return !lines_.isEmpty(); }
    // The chunk gathered (lines joined by CR LF); the collector starts afresh.
    QString Take();
    void Discard();

  private:
    void Classify(const QString& line);
    bool Open() const { return inProcedure_ || ifDepth_ > 0 || loopDepth_ > 0; }

    QStringList lines_;
    int ifDepth_ = 0;
    int loopDepth_ = 0;
    bool inProcedure_ = false;
};

// True for a line that begins a loop block: its command is 繰り返 (くりかえ), it has no
// one-line body (no を outside brackets) and it says how often (回, まで or 永遠).
bool OpensLoopBlock(const QString& line);

class ReplSession {
  public:
    // The engine stays the caller's; `key` is the caller key the runs are started with.
    ReplSession(vornelia::Vorn& engine, int32_t key);

    // Starts the session from a fresh state.
    void Start();
    // Runs a chunk (from BlockCollector::Take). A whole procedure definition is kept (a
    // later one of the same name replaces it) and runs nothing itself; a chunk whose
    // blocks did not end (the input ended inside them) runs as it is, so the engine
    // reports the missing ends.
    void RunChunk(const QString& chunk, bool whole = true);
    // The chunk ran into 終了 (or a stop): the session is over unless the caller says it
    // was its own interrupt.
    bool Ended() const { return ended_; }

    // The definitions kept so far, in the order they came (for tests).
    QStringList Definitions() const;

    // Where line `line` (from 1) of the last run came from, when a kept procedure holds
    // it: "手順「名前」の2行目"; empty for a line of the chunk itself.
    QString PlaceOfLine(int32_t line) const;

  private:
    struct Definition {
        QString name;   // full-width, as procedures are found
        QString shown;  // as the head wrote it
        QString text;
        int32_t lines;
    };
    QString DefinitionsText() const;

    vornelia::Vorn& engine_;
    int32_t key_;
    std::vector<Definition> definitions_;
    // The lines of the last run: its chunk, then the definitions in their order.
    int32_t chunkLines_ = 0;
    bool ended_ = false;
};

// The name a procedure head defines (手順は　名前（…） gives 名前), or empty for a line that
// is not a head.
QString DefinedProcedureName(const QString& head);

}  // namespace vorn
