#pragma once
// DOS-style file name patterns, matched on a name's bytes: the one matcher of
// the windows' file lists and of the zip engine's source and entry selection.
#include <string_view>

namespace platform {

// Typed patterns ("*.TXT") match without regard to letter case; a name the
// user chose is matched exactly.
enum class LetterCase { Blind, Exact };

// True when `pattern` holds "*" or "?".
bool HasWildcards(std::string_view pattern);

// `*` any run of characters (also across "/" in an entry name), `?` exactly
// one character (one UTF-8 sequence, or one byte of a name that is not
// UTF-8); nothing else is special. The DOS rules on top: "*" and "*.*" take
// every name; a pattern ending in ".*" also takes what its part before ".*"
// takes ("x.*" takes "x", "index.html.*" takes "index.html"); a pattern
// ending in "." takes only names without an extension ("*." takes
// "Makefile", not "a.txt"). The extension is what
// follows the last dot of the name's last part.
// Blind case folds ASCII and, in UTF-8 names, every letter Unicode folds.
// Time is bounded by the name's length times the longest run between two
// "*" of the pattern: no backtracking blow-up.
bool MatchesNamePattern(std::string_view pattern, std::string_view name, LetterCase letterCase = LetterCase::Blind);

} // namespace platform
