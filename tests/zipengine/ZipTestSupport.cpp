/*
 * Builds sample files, looks into archive bytes and reads archives back through Python, so that
 * engine tests can compare trees by content. The sample tree, a folder on disk and a Python
 * reading all come as maps from name to bytes, which lets a test compare them directly.
 */
#include "ZipTestSupport.h"
#include "PythonZip.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

namespace ziptest {

QStringList FilesIn(const QString &folder, const QString &pattern)
{
    // Looks at the folder itself only, not at its sub-folders.
    return QDir(folder).entryList({pattern}, QDir::Files | QDir::Hidden);
}

QMap<QString, QByteArray> TreeContents(const QString &folder)
{
    QMap<QString, QByteArray> contents;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    const QDir base(folder);
    while (it.hasNext()) {
        const QString path = it.next();
        // Keys are relative to the folder, so trees in different places compare equal. Empty
        // folders leave no entry.
        contents.insert(base.relativeFilePath(path), ReadFile(path));
    }
    return contents;
}

qsizetype LocalHeader(const QByteArray &zip, const QByteArray &name)
{
    // The name follows the 30 fixed bytes of a local header: with a signature at 100, it is
    // compared from 130. The search resumes one byte on, as a signature may also turn up by chance
    // inside data.
    for (qsizetype at = zip.indexOf("PK\x03\x04"); at >= 0; at = zip.indexOf("PK\x03\x04", at + 1))
        if (zip.mid(at + 30, name.size()) == name)
            return at;
    return -1;
}

QByteArray Noise(qsizetype size, quint32 seed)
{
    QRandomGenerator generator(seed);
    // Can stay uninitialized because the loop writes every byte.
    QByteArray data(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        data[i] = char(generator.generate() & 0xFF);
    return data;
}

QMap<QString, QByteArray> MakeSampleTree(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QByteArray text;
    for (int i = 0; i < 4000; ++i)
        text += "Line " + QByteArray::number(i) + " of the sample text, repeated to compress well.\n";
    files.insert(QStringLiteral("readme.txt"), text);
    files.insert(QStringLiteral("empty.dat"), QByteArray());
    files.insert(QStringLiteral("noise.bin"), Noise(70000, 7));
    files.insert(QStringLiteral("docs/name with blank.txt"), "blank in the name\n");
    files.insert(QString::fromUtf8("docs/Grüße.txt"), "non-ASCII name\n");
    // Cut at 5000 bytes, wherever in a line that falls.
    files.insert(QStringLiteral("docs/deeper/report.csv"), text.left(5000));
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        WriteFile(QDir(folder).filePath(it.key()), it.value());
    return files;
}

QMap<QString, QByteArray> PythonRead(const QString &archive, const QString &password)
{
    const testsupport::PythonZipReading reading = testsupport::ReadWithPython(archive, password);
    // A single bad entry discards the whole reading. An empty map can thus also stand for a
    // readable archive without entries.
    return reading.ok && reading.badEntry.isEmpty() ? reading.files : QMap<QString, QByteArray>();
}

QStringList PythonNames(const QString &archive)
{
    const testsupport::PythonZipReading reading = testsupport::ReadWithPython(archive);
    // The placeholder keeps an archive that could not be listed distinct from one that lists no
    // names.
    return reading.listed ? reading.names : QStringList{QStringLiteral("<unreadable>")};
}

} // namespace ziptest
