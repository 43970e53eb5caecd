/*
 * Matches a name against a wildcard pattern in two stages. The pattern is first cut into tokens,
 * and a malformed set makes the whole answer nothing rather than false. One loop then walks name
 * and tokens side by side and falls back to the latest star on a mismatch.
 */
#include "platform/name_pattern.h"

#include <vector>

namespace vorn {

namespace {

struct Token {
    enum Kind { Literal, AnyRun, AnyOne, Digit, Set, Empty } kind = Literal;
    QChar literal;
    bool negated = false;
    // Pairs of UTF-16 code units, inclusive at both ends; a single character is stored as a range
    // from itself to itself.
    std::vector<std::pair<char16_t, char16_t>> ranges;
};

// The set after "[" up to its "]"; false when the pattern ends first or a range runs
// backwards.
bool ParseSet(const QString& pattern, qsizetype& i, Token& token) {
    ++i;  // past "["
    if (i < pattern.size() && pattern[i] == u'!') {
        token.negated = true;
        ++i;
    }
    while (i < pattern.size() && pattern[i] != u']') {
        const char16_t first = pattern[i].unicode();
        char16_t last = first;
        // A "-" makes a range only between two characters of the set: "[a-c]" gives a to c, while
        // "[a-]" gives "a" and "-" as two single characters.
        if (i + 2 < pattern.size() && pattern[i + 1] == u'-' && pattern[i + 2] != u']') {
            last = pattern[i + 2].unicode();
            i += 2;
        }
        if (last < first) return false;
        token.ranges.emplace_back(first, last);
        ++i;
    }
    if (i >= pattern.size()) return false;
    ++i;  // past "]"
    return true;
}

std::optional<std::vector<Token>> Tokenize(const QString& pattern, WildcardRules rules) {
    std::vector<Token> tokens;
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar c = pattern[i];
        Token token;
        token.kind = Token::Literal;
        token.literal = c;
        if (c == u'*') {
            token.kind = Token::AnyRun;
        } else if (c == u'?') {
            token.kind = Token::AnyOne;
        } else if (rules == WildcardRules::Full && c == u'#') {
            token.kind = Token::Digit;
        } else if (rules == WildcardRules::Full && c == u'[') {
            token.kind = Token::Set;
            if (!ParseSet(pattern, i, token)) return std::nullopt;
            // "[]" stands for nothing at all.
            if (token.ranges.empty() && !token.negated) token.kind = Token::Empty;
            tokens.push_back(std::move(token));
            // ParseSet has already moved i past the "]"; the ++i below would skip the character
            // after it.
            continue;
        }
        tokens.push_back(std::move(token));
        ++i;
    }
    return tokens;
}

bool MatchesOne(const Token& token, QChar c) {
    switch (token.kind) {
        case Token::Literal:
            return token.literal == c;
        case Token::AnyOne:
            return true;
        case Token::Digit:
            return c >= u'0' && c <= u'9';
        case Token::Set: {
            bool inSet = false;
            for (const auto& [first, last] : token.ranges)
                if (c.unicode() >= first && c.unicode() <= last) inSet = true;
            // "[!]" has no ranges, so inSet stays false and any one character matches.
            return inSet != token.negated;
        }
        case Token::AnyRun:
        case Token::Empty:
            break;
    }
    return false;
}

}  // namespace

std::optional<bool> MatchesPattern(const QString& name, const QString& pattern,
                                   WildcardRules rules) {
    std::optional<std::vector<Token>> parsed = Tokenize(pattern, rules);
    if (!parsed) return std::nullopt;
    std::vector<Token> tokens;
    for (Token& token : *parsed)
        if (token.kind != Token::Empty) tokens.push_back(std::move(token));

    // One pass with a return point at the last "*": every token but "*" takes exactly
    // one character, so going back to the latest star is enough.
    size_t t = 0;
    qsizetype n = 0;
    size_t starToken = SIZE_MAX;
    qsizetype starName = 0;
    while (n < name.size()) {
        if (t < tokens.size() && tokens[t].kind == Token::AnyRun) {
            starToken = t++;
            starName = n;
        } else if (t < tokens.size() && MatchesOne(tokens[t], name[n])) {
            ++t;
            ++n;
        } else if (starToken != SIZE_MAX) {
            // The star takes one character more and the tokens after it start over. With "*ab" on
            // "aab", "b" fails against the second "a", so the star takes the first "a" and "ab"
            // matches the rest.
            t = starToken + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Stars at the end may match nothing, so "a*" matches "a"; any other token left over means the
    // name was too short.
    while (t < tokens.size() && tokens[t].kind == Token::AnyRun)
        ++t;
    return t == tokens.size();
}

}  // namespace vorn
