#include "kestrow/app/AccessControl.h"

#include "kestrow/app/OptionTable.h"
#include "platform/FileLookup.h"

#include <QDir>
#include <QFile>
#include <cmath>

namespace kestrow {

uint16_t ReadAccessFlags(const QString &programFolder)
{
    const QString name = platform::FindNameIgnoringCase(programFolder, QStringLiteral("KESTROW.SYS"));
    if (name.isEmpty())
        return 0;
    QFile file(QDir(programFolder).filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray firstLine = file.readLine(4096);
    if (file.error() != QFileDevice::NoError)
        return 0;
    const QString line = DecodeSetText(firstLine).remove(u'\r').remove(u'\n');
    const QStringList fields = CommaDelimitedFields(line);
    const QString field = fields.isEmpty() ? QString() : fields.front();
    if (field.indexOf(u':') != 5)
        return 0;
    const double number = std::round(LeadingNumber(field.mid(6)));
    return number >= 1 && number <= 127 ? uint16_t(number) : 0;
}

} // namespace kestrow
