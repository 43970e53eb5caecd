#pragma once
// Wildcard patterns over file names, the language's own rules rather than the shell's:
// "*" any run, "?" one character, "#" one digit, "[set]" and "[!set]" one character
// in or out of a set with ranges such as a-z. Patterns and names are compared as given;
// callers that list files lower-case both first.

#include <QString>
#include <optional>

namespace vorn {

enum class WildcardRules {
    Full,       // * ? # [set] [!set]
    StarQuery,  // only * and ?: the rules of a plain directory search
};

// True when the name matches the pattern; nothing when the pattern is not valid (an
// unclosed "[", a range running backwards).
std::optional<bool> MatchesPattern(const QString& name, const QString& pattern,
                                   WildcardRules rules = WildcardRules::Full);

}  // namespace vorn
