#pragma once
// The keys of an option set and what each binds to. Loading and saving walk
// this table; the order of the rows is the order of the keys in a new file.
#include <span>

namespace kestrow {

enum class KeyKind {
    Version,   // "32.00"
    Check,     // a check box, 0 or 1
    Variable,  // a program-wide 0/1 value
    Number,    // a program-wide whole number
    Twips,     // a window position
    Text,      // a text or a path
};

enum class KeyWindow { None, Main, Advanced, Options, Selector };

// Which saves write the key.
enum KeyWriter : unsigned {
    WrittenBySave = 1,
    WrittenByWizard = 2,
    DefaultSetOnly = 4,   // the save step writes it for the default set only
    NamedSetsOnly = 8,    // the save step writes it for named sets only
    WrittenLowerCase = 16,
    WrittenBySelector = 32,  // written when the File Selector closes
};

struct OptionKey {
    const char *key;
    KeyKind kind;
    KeyWindow window;
    const char *binds;  // the control's objectName or the variable's name
    unsigned writers;
};

std::span<const OptionKey> OptionKeys();
const OptionKey *FindOptionKey(const char *key);

} // namespace kestrow
