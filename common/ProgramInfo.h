#pragma once
// --help and --version of the suite's programs: printed to standard output
// before any window or display is touched.
#include <cstdio>
#include <cstring>

namespace common {

// Prints the usage or the version when the command line asks for one and
// returns true; the program then ends with status 0.
inline bool PrintedProgramInfo(int argc, char *argv[], const char *program, const char *usage)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s %s\n", program, KESTROW_VERSION);
            return true;
        }
    }
    return false;
}

} // namespace common
