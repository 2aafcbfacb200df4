// Glob-style wildcard matching.
#include "core/Wildcard.h"

#include "core/RefString.h"

namespace {

using SChar = signed char;

// Walks pattern and text side by side and reports how the comparison ended, so that a star can
// tell whether a later start may still succeed. MatchWildcardAt steps through plain characters,
// leaves a bracket class to MatchClass, and at the first star returns what MatchWildcardAfterStar
// finds. That one calls MatchWildcardAt again at later and later text positions. MatchWildcard
// reduces the codes to 1 or 0.
int MatchWildcardAfterStar(const char* p, const char* t);

// A [...] class at p (just after the '['): WildcardMatch with p left on the closing ']'.
int MatchClass(const char*& p, SChar c)
{
    bool invert = false;
    if (*p == '!' || *p == '^') {
        invert = true;
        ++p;
    }
    // An empty class is malformed, so a ']' to be matched must be quoted.
    if (*p == ']')
        return WildcardMalformed;
    bool matched = false;
    while (!matched && *p != ']') {
        if (!*p)
            return WildcardMalformed;
        if (*p == '\\' && !*++p)
            return WildcardMalformed;
        SChar low = SChar(*p++);
        SChar high = low;
        if (*p == '-') {
            ++p;
            if (*p == '\\') {
                if (!*++p)
                    return WildcardMalformed;
            } else if (!*p || *p == ']') {
                return WildcardMalformed;
            }
            high = SChar(*p++);
        }
        matched = (low <= c && c <= high) || (high <= c && c <= low);
    }
    // For 'b' against [!a-c] both flags are true, which is a mismatch.
    if (matched == invert)
        return WildcardClassMismatch;
    // The search stopped at the first hit; the rest is skipped with its quotes honoured, so a
    // quoted ']' does not close the class.
    while (*p != ']') {
        if (!*p)
            return WildcardMalformed;
        if (*p == '\\' && !*++p)
            return WildcardMalformed;
        ++p;
    }
    return WildcardMatch;
}

int MatchWildcardAfterStar(const char* p, const char* t)
{
    for (; *p == '*' || *p == '?'; ++p)
        if (*p == '?' && !*t++)
            return WildcardPatternLeft;
    if (!*p)
        return WildcardMatch;
    // Positions without this literal are skipped; p stays on a backslash so that MatchWildcardAt
    // still sees the quote.
    char c = *p;
    if (c == '\\' && !(c = p[1]))
        return WildcardMalformed;
    for (;; ++t) {
        if (!*t)
            return WildcardPatternLeft;
        if (*t == c || c == '[') {
            int result = MatchWildcardAt(p, t);
            // A start further on has even less text, so running out of text ends the search. Other
            // mismatches move on: "*ab" on "xaab" fails at the first 'a' and matches at the
            // second.
            if (result == WildcardMatch || result == WildcardPatternLeft ||
                result == WildcardMalformed)
                return result;
        }
    }
}

} // namespace

int MatchWildcardAt(const char* p, const char* t)
{
    if (!*p)
        return *t ? WildcardTextLeft : WildcardMatch;
    for (; *p; ++p, ++t) {
        if (!*t)
            return (p[0] == '*' && !p[1]) ? WildcardMatch : WildcardPatternLeft;
        switch (*p) {
        case '?':
            break;
        case '*':
            return MatchWildcardAfterStar(p, t);
        case '[': {
            ++p;
            int result = MatchClass(p, SChar(*t));
            if (result != WildcardMatch)
                return result;
            break;
        }
        case '\\':
            if (!*++p)
                return WildcardMalformed;
            if (*p != *t)
                return WildcardCharMismatch;
            break;
        default:
            if (*p != *t)
                return WildcardCharMismatch;
        }
    }
    return *t ? WildcardTextLeft : WildcardMatch;
}

int MatchWildcard(const char* pattern, const char* text, bool caseSensitive)
{
    if (caseSensitive)
        return MatchWildcardAt(pattern, text) == WildcardMatch;
    RefString lowPattern(pattern);
    RefString lowText(text);
    lowPattern.MakeLower();
    lowText.MakeLower();
    return MatchWildcardAt(lowPattern.c_str(), lowText.c_str()) == WildcardMatch;
}
