#pragma once
// The regular-expression component: case-insensitive matching with a first-match and an
// all-matches mode, positions, lengths and numbered groups. Patterns are passed as the
// script wrote them.

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace vorn {

// The error number a rejected pattern reports.
constexpr int kRegExpSyntaxError = 5017;

struct RegExpMatch {
    int FirstIndex = 0;  // 0-based
    int Length = 0;
    QString Value;
    QStringList SubMatches;  // captured groups, from group 1 on
};

class RegExp {
  public:
    QString Pattern;
    bool IgnoreCase = true;
    bool Global = false;

    // Each operation sets `error` to kRegExpSyntaxError (and `description`) when the
    // pattern is rejected, else to 0.
    bool Test(const QString& text, int& error);
    QString Replace(const QString& text, const QString& replacement, int& error);
    QVector<RegExpMatch> Execute(const QString& text, int& error);
    QString ErrorDescription() const { return description_; }

  private:
    std::optional<QRegularExpression> Compile(int& error);
    QString description_;
};

}  // namespace vorn
