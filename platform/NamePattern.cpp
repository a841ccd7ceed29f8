#include "platform/NamePattern.h"

#include <QChar>

namespace platform {

namespace {

// A byte that does not start a valid UTF-8 sequence is a unit of its own,
// kept apart from every code point.
constexpr char32_t RawByte = 0x110000;

// The unit at `pos` (a code point, or RawByte + the byte) and its length.
char32_t Decode(std::string_view s, size_t pos, size_t &length)
{
    const auto b0 = static_cast<unsigned char>(s[pos]);
    length = 1;
    if (b0 < 0x80)
        return b0;
    size_t need;
    char32_t cp;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
    } else {
        return RawByte + b0;
    }
    if (pos + need >= s.size())
        return RawByte + b0;
    for (size_t i = 1; i <= need; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if ((b & 0xC0) != 0x80)
            return RawByte + b0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    if ((need == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (need == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
        return RawByte + b0;
    length = need + 1;
    return cp;
}

char32_t Fold(char32_t unit)
{
    if (unit < 0x80)
        return (unit >= 'A' && unit <= 'Z') ? unit + ('a' - 'A') : unit;
    if (unit >= RawByte)
        return unit;
    return QChar::toCaseFolded(unit);
}

// "*" any run, "?" one unit; greedy, returning only to the last "*" seen,
// which is enough for these two wildcards and keeps the time linear per run.
bool Match(std::string_view pattern, std::string_view name, LetterCase letterCase)
{
    constexpr size_t None = std::string_view::npos;
    size_t p = 0, n = 0, starP = None, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size()) {
            if (pattern[p] == '*') {
                starP = ++p;
                starN = n;
                continue;
            }
            size_t pl, nl;
            const char32_t pc = Decode(pattern, p, pl);
            const char32_t nc = Decode(name, n, nl);
            if (pc == U'?' || pc == nc || (letterCase == LetterCase::Blind && Fold(pc) == Fold(nc))) {
                p += pl;
                n += nl;
                continue;
            }
        }
        if (starP == None)
            return false;
        size_t skipped;
        Decode(name, starN, skipped);
        starN += skipped;
        n = starN;
        p = starP;
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool LastPartHasDot(std::string_view name)
{
    const size_t slash = name.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
    return last.find('.') != std::string_view::npos;
}

} // namespace

bool HasWildcards(std::string_view pattern)
{
    return pattern.find_first_of("*?") != std::string_view::npos;
}

bool MatchesNamePattern(std::string_view pattern, std::string_view name, LetterCase letterCase)
{
    if (pattern == "*" || pattern == "*.*")
        return true;
    if (pattern.size() > 1 && pattern.ends_with(".*"))
        return Match(pattern, name, letterCase) || Match(pattern.substr(0, pattern.size() - 2), name, letterCase);
    if (pattern.size() > 1 && pattern.back() == '.')
        return !LastPartHasDot(name) && Match(pattern.substr(0, pattern.size() - 1), name, letterCase);
    return Match(pattern, name, letterCase);
}

} // namespace platform
