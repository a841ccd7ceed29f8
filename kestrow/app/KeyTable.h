#pragma once
// The keys of an option set and what each binds to: one row per key. Loading,
// saving and the tests walk this table; the order of the rows is the order in
// which the save step puts the keys, and so the order of a new set file.
#include "kestrow/app/ProgramState.h"

#include <span>

namespace kestrow {

enum class KeyKind {
    Version,  // "32.00"
    Check,    // 0 or 1
    Number,   // a whole number
    Twips,    // a window position, a single-precision number of twips
    Text,     // a text or a path
};

// How a load accepts the key's value.
enum class LoadRule {
    Version,      // must be exactly "32.00", else the set is invalid
    CheckRule,    // accepted only when the value reads as 0 or 1
    Position,     // default set only: 0 < value < the room the screen leaves
    NonEmpty,     // a text, applied when found and not empty
    Length0To50,  // accepted when 0 <= value < 51
    OnlyOne,      // only the value 1 counts
    ZeroClears,   // default set only: 1 at every load, 0 when the value is 0
    WhenSpanning, // a rounded whole number, read only when SpanDiscs is 1
    FolderStep,   // applied by the source and target steps, after every other key
    BySelector,   // read by the File Selector when it opens
};

enum class KeyWindow { None, Main, Advanced, Options, Selector };

// Who writes the key, and the save step's restrictions.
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
    LoadRule rule;
    KeyWindow window;
    // The objectName of the control in `window` that shows the value; for a
    // window position, "Top" or "Left". Empty when no control shows it.
    const char *control;
    // The program-wide variable that holds the value, when a variable does
    // (its control, if any, is then only a view of it).
    int ProgramState::*number = nullptr;
    QString ProgramState::*text = nullptr;
    // The value put in place at the start of every load, for the variables
    // that have one; nullptr: a missing key leaves the value as it was.
    const char *builtInDefault = nullptr;
    unsigned writers = 0;

    bool boundToVariable() const { return number != nullptr || text != nullptr; }
};

std::span<const OptionKey> OptionKeys();
const OptionKey *FindOptionKey(const char *key);

} // namespace kestrow
