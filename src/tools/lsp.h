#pragma once
// `vornelia --lsp`: a language server (Language Server Protocol over stdio) for editors
// people already use. Open documents are checked as they change and the checker's
// warnings are published as diagnostics; completion offers the command and function
// words of the dictionaries and the program's own procedures and variables; hover
// describes the word under the cursor; go-to-definition finds procedures and labels.
//
// Japanese has no spaces between words, so "the word under the cursor" is the longest
// known word (a dictionary keyword, a procedure, a label, a variable) that covers it.

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <cstdio>
#include <vector>

namespace vorn {

class LanguageServer {
  public:
    // The messages to send for one message received (answers and notifications).
    std::vector<QJsonObject> Handle(const QJsonObject& message);
    // True once `exit` arrived; ExitStatus is 0 when `shutdown` came before it.
    bool Finished() const { return exited_; }
    int ExitStatus() const { return shutdown_ ? 0 : 1; }

  private:
    QJsonObject Diagnostics(const QString& uri) const;
    QJsonValue Completion(const QString& uri) const;
    QJsonValue Hover(const QString& uri, int line, int character) const;
    QJsonValue Definition(const QString& uri, int line, int character) const;

    QHash<QString, QString> documents_;  // uri → text
    bool shutdown_ = false;
    bool exited_ = false;
};

// Reads framed messages from `in` until `exit` or the end of input; answers on `out`.
int LspMain(FILE* in, FILE* out);

}  // namespace vorn
