// Time per name of the shared matcher for a pattern of several stars against
// a long name that almost matches (the worst case of a backtracking matcher).
#include "platform/NamePattern.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 100000;
    const std::string pattern = "*-*-*-*.log";
    std::string name;
    while (name.size() < 120)
        name += "a-";
    name += ".lox";  // 124 characters, no match
    int hits = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        hits += platform::MatchesNamePattern(pattern, name) ? 1 : 0;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s against a %zu-character name: %.5f ms per name (%d rounds, %d matches)\n", pattern.c_str(),
                name.size(), seconds * 1000.0 / rounds, rounds, hits);
    return 0;
}
