// Command-line driver for the benchmark script: runs one engine action the
// way the program does and prints the result text.
//   zipengine_bench zip ARCHIVE FOLDER [LEVEL]
//   zipengine_bench update ARCHIVE FOLDER [LEVEL]   (new files and newer ones, as zip -u)
//   zipengine_bench unzip ARCHIVE DESTINATION
//   zipengine_bench test ARCHIVE
//   zipengine_bench span ARCHIVE FOLDER PARTBYTES   (a split set, parts of PARTBYTES)
//   zipengine_bench count ARCHIVE  (the count the program asks for first)
//   zipengine_bench list ARCHIVE   (count, then a step for every entry)
#include "zipengine/ResultCodes.h"
#include "zipengine/UnzipEngine.h"
#include "zipengine/ZipEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

// Each branch follows the same order: build an engine, reset it, set its properties, set Action to
// run the work, then read Result. The exit status is 0 for success, 1 when the engine's code is
// not 0, and 2 when the command line cannot be used.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    // The program's own name counts as args[0], so three means a command and an archive; branches
    // that need a further argument check for it themselves.
    if (args.size() < 3) {
        err << "usage: zipengine_bench zip|update ARCHIVE FOLDER [LEVEL] | unzip ARCHIVE DEST | test ARCHIVE | count ARCHIVE | list ARCHIVE\n";
        return 2;
    }
    const QString command = args[1];
    const QString archive = QDir::current().absoluteFilePath(args[2]);
    int code = 0;
    // Goes with code: each branch picks the table of the engine it runs, so that the number is
    // turned into text by the right one at the end.
    zipengine::ResultTable table = zipengine::ResultTable::Zip;
    // Without PARTBYTES this is false, and a span command then falls through to the unknown
    // command branch.
    const bool span = command == QLatin1String("span") && args.size() >= 5;
    const bool update = command == QLatin1String("update");
    if ((command == QLatin1String("zip") || update || span) && args.size() >= 4) {
        zipengine::ZipEngine engine;
        engine.Reset();
        if (span) {
            // The set's parts go to the archive's own folder. The size is parsed as a 64-bit
            // number, so parts above 2 GB can be asked for; text that is no number gives 0.
            engine.SetSpanMedium({QFileInfo(archive).absolutePath(), args[4].toLongLong()});
            engine.SetProperty(zipengine::ZipEngine::Spanning, -32768);
        }
        engine.SetProperty(zipengine::ZipEngine::ZipFile, archive);
        engine.SetProperty(zipengine::ZipEngine::ItemList, QDir::current().absoluteFilePath(args[3]));
        engine.SetProperty(zipengine::ZipEngine::SubFolders, true);
        engine.SetProperty(zipengine::ZipEngine::StripFolders, false);
        engine.SetProperty(zipengine::ZipEngine::StripFoldersToo, false);
        engine.SetProperty(zipengine::ZipEngine::NameOptions, 2 + zipengine::ZipEngine::RelativeNames);
        engine.SetProperty(zipengine::ZipEngine::HiddenSystem, true);
        // For span the fifth argument is the part size, so it must not be read as a level: span
        // runs at 5, as does a zip or update without LEVEL.
        engine.SetProperty(zipengine::ZipEngine::CompressionLevel, args.size() > 4 && !span ? args[4].toInt() : 5);
        // KW_VERIFY=0|1|2: property 42 (verify after writing); unset keeps its reset value.
        if (const QByteArray verify = qgetenv("KW_VERIFY"); !verify.isEmpty())
            engine.SetProperty(zipengine::ZipEngine::VerifyWrites, verify.toInt());
        // KW_CHECK=1: property 43 (check before writing), on both engines.
        if (qgetenv("KW_CHECK") == "1")
            engine.SetProperty(zipengine::ZipEngine::CheckFirst, true);
        // KW_LINKS=1: property 41, links kept as links.
        if (qgetenv("KW_LINKS") == "1")
            engine.SetProperty(zipengine::ZipEngine::StoreLinks, true);
        // Setting Action starts the work with the properties as they stand, so a new option has to
        // be set above this line.
        engine.SetProperty(zipengine::ZipEngine::Action, update ? zipengine::ZipEngine::Update : zipengine::ZipEngine::Add);
        code = engine.Property(zipengine::ZipEngine::Result).toInt();
    } else if ((command == QLatin1String("unzip") && args.size() >= 4) || command == QLatin1String("test")) {
        table = zipengine::ResultTable::Unzip;
        zipengine::UnzipEngine engine;
        engine.Reset();
        engine.SetProperty(zipengine::UnzipEngine::ZipFile, archive);
        engine.SetProperty(zipengine::UnzipEngine::Entries, QStringLiteral("*.*"));
        engine.SetProperty(zipengine::UnzipEngine::DropFolders, false);
        engine.SetProperty(zipengine::UnzipEngine::DropFoldersToo, false);
        engine.SetProperty(zipengine::UnzipEngine::Overwrite, true);
        engine.SetProperty(zipengine::UnzipEngine::Quiet, true);
        if (qgetenv("KW_CHECK") == "1")
            engine.SetProperty(zipengine::UnzipEngine::CheckFirst, true);
        if (command == QLatin1String("test")) {
            engine.SetProperty(zipengine::UnzipEngine::TestOnly, true);
            engine.SetProperty(zipengine::UnzipEngine::Destination, QStringLiteral("\\"));
        } else {
            engine.SetProperty(zipengine::UnzipEngine::Destination, QDir::current().absoluteFilePath(args[3]));
        }
        engine.SetProperty(zipengine::UnzipEngine::Action, zipengine::UnzipEngine::Extract);
        code = engine.Property(zipengine::UnzipEngine::Result).toInt();
        // Failed entries are listed whatever the result code is, and on stderr, apart from the
        // result on stdout that other commands print.
        for (const QString &failed : engine.FailedEntries())
            err << failed << "\n";
    } else if (command == QLatin1String("count")) {
        // What the program asks before every extraction and test.
        table = zipengine::ResultTable::Unzip;
        zipengine::UnzipEngine engine;
        engine.Reset();
        engine.SetProperty(zipengine::UnzipEngine::ZipFile, archive);
        engine.SetProperty(zipengine::UnzipEngine::Action, zipengine::UnzipEngine::Count);
        code = engine.Property(zipengine::UnzipEngine::Result).toInt();
        // Printed before the code is looked at, so a failed count still writes this line and then
        // exits with 1.
        QTextStream(stdout) << engine.Property(zipengine::UnzipEngine::EntryCount).toInt() << " entries counted\n";
    } else if (command == QLatin1String("list")) {
        table = zipengine::ResultTable::Unzip;
        zipengine::UnzipEngine engine;
        engine.Reset();
        engine.SetProperty(zipengine::UnzipEngine::ZipFile, archive);
        engine.SetProperty(zipengine::UnzipEngine::Action, zipengine::UnzipEngine::Count);
        code = engine.Property(zipengine::UnzipEngine::Result).toInt();
        qint64 entries = 0, bytes = 0;
        // A failed count skips the walk. Otherwise each NextEntry step that returns 0 has an entry
        // ready to read, and the first other code ends the loop before its entry is counted.
        while (code == 0) {
            engine.SetProperty(zipengine::UnzipEngine::Action, zipengine::UnzipEngine::NextEntry);
            code = engine.Property(zipengine::UnzipEngine::Result).toInt();
            if (code != 0)
                break;
            ++entries;
            // QString sizes are UTF-16 units, not stored bytes: the name a.txt adds 5, plus the
            // length of its date text.
            bytes += engine.Property(zipengine::UnzipEngine::EntryName).toString().size()
                     + engine.Property(zipengine::UnzipEngine::EntryDateTime).toString().size();
        }
        // Code 25 is taken as the normal end of the walk. With three entries, three steps return
        // 0, the fourth returns 25, and the run reports 3 entries and exits with 0. Any other code
        // stays a failure, though the totals so far are still printed.
        if (code == 25)
            code = 0;
        QTextStream(stdout) << entries << " entries, " << bytes << " characters of names and dates\n";
    } else {
        // Also reached by a known command that lacks an argument, such as zip without a folder.
        err << "unknown command\n";
        return 2;
    }
    if (code != 0)
        err << zipengine::GetResultText(table, code) << "\n";
    return code == 0 ? 0 : 1;
}
