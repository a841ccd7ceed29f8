/*
 * Reads an optional folder and a trailing cursor-key option from the arguments joined as one text.
 */
#include "tallivor/CommandLine.h"

#include "common/CommandPath.h"

namespace tallivor {

QString CommandLineText(const QStringList &arguments) { return arguments.join(u' '); }

TallivorCommandLine ParseCommandLine(const QString &text)
{
    TallivorCommandLine line;
    QString rest = text.trimmed();
    if (rest.isEmpty())
        return line;
    const QString keys = QStringLiteral("/KEYS");
    if (rest.compare(keys, Qt::CaseInsensitive) == 0
        || rest.endsWith(u' ' + keys, Qt::CaseInsensitive)) {
        line.cursorKeys = true;
        // The blank before the option remains, so "/home/ann /KEYS" first becomes "/home/ann " and
        // then "/home/ann".
        rest.chop(keys.size());
        rest = rest.trimmed();
        if (rest.isEmpty())
            return line;
    }
    // Set before the split, so a bad folder reports hasFolder true, valid false and an empty
    // folder.
    line.hasFolder = true;
    const common::CommandPath split = common::SplitCommandPath(common::WithTrailingSeparator(rest));
    if (!split.ok || split.folder.isEmpty()) {
        line.valid = false;
        return line;
    }
    line.folder = split.folder;
    return line;
}

} // namespace tallivor
