// Glob-style wildcard matching: '?' one character, '*' any run, [a-z] classes ('!' or '^'
// inverts, ranges in either order), '\' quotes the next character.
#pragma once

// Why a match failed, or that it succeeded.
enum WildcardResult : int {
    WildcardMatch = 1,
    WildcardTextLeft = 2,      // the pattern ended while text remained
    WildcardPatternLeft = 3,   // the text ended while pattern remained
    WildcardClassMismatch = 4, // a [...] class did not match
    WildcardCharMismatch = 5,  // a literal character did not match
    WildcardMalformed = 6,
};

// The whole pattern against the whole text; characters compare as signed bytes.
int MatchWildcardAt(const char* pattern, const char* text);
// 1 when the whole text matches the whole pattern, else 0. Without case sensitivity both are
// first lowered with the C library's locale-aware conversion.
int MatchWildcard(const char* pattern, const char* text, bool caseSensitive);
