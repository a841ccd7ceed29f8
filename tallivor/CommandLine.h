#pragma once
// The command line Tallivor takes: an optional folder, optionally followed by
// " /KEYS" for the cursor-key option.
#include <QString>
#include <QStringList>

namespace tallivor {

struct TallivorCommandLine {
    bool cursorKeys = false;
    bool hasFolder = false;
    bool valid = true;   // false: the folder part cannot be split ("Command Line Error")
    QString folder;      // ends in the separator
};

// The arguments after the program name joined with blanks, as one text.
QString CommandLineText(const QStringList &arguments);

// "/KEYS" counts only as the whole text or as its last word, so a folder
// whose own name is KEYS ("/home/ann/KEYS") stays a folder.
TallivorCommandLine ParseCommandLine(const QString &text);

} // namespace tallivor
