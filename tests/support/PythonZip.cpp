#include "PythonZip.h"

#include "RunProcess.h"

#include <QProcess>
#include <QStandardPaths>

namespace testsupport {
namespace {

// One line per fact, names and data in base64: "name N" for each entry, then
// "listed", then "file N D" for each file entry read or "bad N" where a check
// failed. Other errors end the script with a trace on stderr.
const char *const ReadScript = R"(import sys, zipfile, base64
def b(s): return base64.b64encode(s).decode()
z = zipfile.ZipFile(sys.argv[1])
if len(sys.argv) > 2: z.setpassword(sys.argv[2].encode())
for n in z.namelist(): print('name', b(n.encode()))
print('listed', flush=True)
for i in z.infolist():
    if i.is_dir(): continue
    try: d = z.read(i)
    except zipfile.BadZipFile:
        print('bad', b(i.filename.encode()))
        break
    print('file', b(i.filename.encode()), b(d))
)";

// "entry NAME FLAG DATA" per entry, name and data in base64.
const char *const RawScript = R"(import sys, zipfile, base64
def b(s): return base64.b64encode(s).decode()
z = zipfile.ZipFile(sys.argv[1])
for i in z.infolist():
    utf8 = bool(i.flag_bits & 0x800)
    raw = i.orig_filename.encode('utf-8' if utf8 else 'cp437')
    d = b'' if i.is_dir() else z.read(i)
    print('entry', b(raw), int(utf8), b(d))
)";

QString Decoded(const QByteArray &base64) { return QString::fromUtf8(QByteArray::fromBase64(base64)); }

} // namespace

bool HavePython() { return !QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty(); }

PythonZipReading ReadWithPython(const QString &archive, const QString &password)
{
    PythonZipReading reading;
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) {
        reading.failure = QStringLiteral("python3 is not installed");
        return reading;
    }
    QStringList arguments{QStringLiteral("-c"), QString::fromLatin1(ReadScript), archive};
    if (!password.isEmpty())
        arguments << password;
    QProcess process;
    process.start(python, arguments);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(5000);
        reading.failure = QStringLiteral("python3 did not finish within 30 s");
        return reading;
    }
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts[0] == "name" && parts.size() == 2)
            reading.names.append(Decoded(parts[1]));
        else if (parts[0] == "listed")
            reading.listed = true;
        else if (parts[0] == "file" && parts.size() == 3)
            reading.files.insert(Decoded(parts[1]), QByteArray::fromBase64(parts[2]));
        else if (parts[0] == "bad" && parts.size() == 2)
            reading.badEntry = Decoded(parts[1]);
    }
    reading.names.sort();
    reading.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!reading.ok)
        reading.failure = QString::fromUtf8(process.readAllStandardError());
    return reading;
}

QList<RawEntry> ReadRawWithPython(const QString &archive, QString *failure)
{
    QList<RawEntry> entries;
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    QProcess process;
    if (!python.isEmpty())
        process.start(python, {QStringLiteral("-c"), QString::fromLatin1(RawScript), archive});
    if (python.isEmpty() || !process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        if (failure)
            *failure = python.isEmpty() ? QStringLiteral("python3 is not installed")
                                        : QString::fromUtf8(process.readAllStandardError());
        process.kill();
        process.waitForFinished(5000);
        return {};
    }
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 4 && parts[0] == "entry")
            entries.append({QByteArray::fromBase64(parts[1]), parts[2] == "1", QByteArray::fromBase64(parts[3])});
    }
    return entries;
}

QString MakeArchive(const QString &path, const QList<std::tuple<QString, QByteArray, int>> &entries,
                    const QDateTime &time)
{
    const QString script = QStringLiteral("import sys, zipfile, base64, time\n"
                                          "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
                                          "when = time.localtime()[:6] if sys.argv[2] == 'now' "
                                          "else tuple(int(v) for v in sys.argv[2].split(','))\n"
                                          "for row in sys.argv[3:]:\n"
                                          "    n, d, m = row.split(':')\n"
                                          "    i = zipfile.ZipInfo(base64.b64decode(n).decode(), when)\n"
                                          "    i.compress_type = zipfile.ZIP_DEFLATED\n"
                                          "    if int(m):\n"
                                          "        i.create_system = 3\n"
                                          "        i.external_attr = int(m) << 16\n"
                                          "    z.writestr(i, base64.b64decode(d))\n"
                                          "z.close()\n");
    QStringList arguments{path, time.isValid() ? time.toString(QStringLiteral("yyyy,M,d,H,m,s")) : QStringLiteral("now")};
    for (const auto &[name, data, mode] : entries)
        arguments << QString::fromLatin1(name.toUtf8().toBase64() + ':' + data.toBase64() + ':' + QByteArray::number(mode));
    const RunResult run = Python(script, arguments);
    if (!run.started)
        return QStringLiteral("Python did not start (an argument too long?)");
    return run.exitCode == 0 ? QString() : QString::fromUtf8(run.output);
}

} // namespace testsupport
