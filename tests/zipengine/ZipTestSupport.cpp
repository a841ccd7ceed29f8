#include "ZipTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

namespace ziptest {

RunResult Run(const QString &program, const QStringList &arguments, const QString &folder, const QByteArray &input)
{
    RunResult result;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return result;
    result.started = true;
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(5000);
        result.output = "timed out";
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = process.readAll();
    return result;
}

bool HaveTool(const QString &program) { return !QStandardPaths::findExecutable(program).isEmpty(); }

RunResult Python(const QString &script, const QStringList &arguments)
{
    return Run(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), script} + arguments);
}

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QMap<QString, QByteArray> TreeContents(const QString &folder)
{
    QMap<QString, QByteArray> contents;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    const QDir base(folder);
    while (it.hasNext()) {
        const QString path = it.next();
        contents.insert(base.relativeFilePath(path), ReadFile(path));
    }
    return contents;
}

QByteArray Noise(qsizetype size, quint32 seed)
{
    QRandomGenerator generator(seed);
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
    files.insert(QStringLiteral("docs/deeper/report.csv"), text.left(5000));
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        WriteFile(QDir(folder).filePath(it.key()), it.value());
    return files;
}

QMap<QString, QByteArray> PythonRead(const QString &archive, const QString &password)
{
    const QString script = QStringLiteral(
        "import sys, zipfile, base64\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "pw = sys.argv[2].encode() if len(sys.argv) > 2 else None\n"
        "for i in z.infolist():\n"
        "    if i.is_dir(): continue\n"
        "    d = z.read(i, pwd=pw)\n"
        "    print(base64.b64encode(i.filename.encode()).decode(), base64.b64encode(d).decode())\n");
    QStringList arguments{archive};
    if (!password.isEmpty())
        arguments << password;
    const RunResult run = Python(script, arguments);
    QMap<QString, QByteArray> contents;
    if (run.exitCode != 0)
        return contents;
    for (const QByteArray &line : run.output.split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2)
            contents.insert(QString::fromUtf8(QByteArray::fromBase64(parts[0])), QByteArray::fromBase64(parts[1]));
    }
    return contents;
}

QStringList PythonNames(const QString &archive)
{
    const RunResult run = Python(QStringLiteral("import sys, zipfile\n"
                                                "for n in zipfile.ZipFile(sys.argv[1]).namelist(): print(n)\n"),
                                 {archive});
    if (run.exitCode != 0)
        return {QStringLiteral("<unreadable>")};
    QStringList names = QString::fromUtf8(run.output).split(u'\n', Qt::SkipEmptyParts);
    names.sort();
    return names;
}

} // namespace ziptest
