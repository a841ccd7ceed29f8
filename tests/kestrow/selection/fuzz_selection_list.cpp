// Fuzz harness of the selected-files list reader: any bytes as the list file
// in the program's set folder (a temporary folder here), read as the File
// Selector reads it, then written back and read again. Built with libFuzzer
// (KESTROW_FUZZ with clang) it fuzzes; built without it, main() replays the
// files named on the command line.
#include "FuzzReplay.h"
#include "kestrow/app/ProgramState.h"
#include "kestrow/selection/SelectionList.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

using namespace kestrow;

namespace {

using testsupport::Check;

// The program's folders point into a temporary folder, set up once.
ProgramState &State()
{
    static const QTemporaryDir dir;
    static const bool ready = [] {
        Check(dir.isValid(), "a temporary folder");
        App().SetFolder = dir.path() + u'/';
        App().SelListName = QStringLiteral("~SELECT.LST");
        App().RecomputePaths();
        return true;
    }();
    (void)ready;
    return App();
}

void ReadOnce(const QByteArray &input)
{
    ProgramState &app = State();
    // Written under another case of the name: the reader finds it regardless.
    const QString path = app.SetFolder + app.SelListName.toLower();
    Check(testsupport::WriteFuzzInput(path, input), "the input written");
    QStringList fields;
    Check(ReadSelectionFile(app.SetFolder, app.SelListName, ListFileFieldLimit, fields) == ListRead::Read,
          "an existing list is read");
    Check(fields.size() <= ListFileFieldLimit, "at most one entry more than the File Selector takes");
    const QStringList all = ParseSelectionFields(QString::fromUtf8(input), INT_MAX);
    Check(fields == all.mid(0, ListFileFieldLimit), "the bounded read is the start of the whole list");
    for (const QString &field : all)
        Check(!field.isEmpty(), "no empty entry");

    // Written back and read again, every entry comes back byte for byte; the
    // selection string stays within its limit.
    QList<QByteArray> plain;
    Check(ReadSelectionFile(app.SetFolder, app.SelListName, ListFileFieldLimit, plain) == ListRead::Read,
          "the list read as bytes");
    if (plain.isEmpty())
        return;
    QString selection;
    const ListWrite written = WriteSelectionFile(app.SetFolder, app.SelListName, plain, selection);
    Check(written != ListWrite::Failed, "the list written back");
    Check(selection.size() <= SelectionStringLimit, "the selection string within its limit");
    QList<QByteArray> again;
    const ListRead reread = ReadSelectionFile(app.SetFolder, app.SelListName, ListFileFieldLimit, again);
    if (written == ListWrite::TooLong) {
        Check(selection.isEmpty() && reread == ListRead::Missing, "a list too long leaves no file and no string");
        return;
    }
    Check(reread == ListRead::Read && again == plain, "the same entries after writing and reading again");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ReadOnce(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}

#ifndef KESTROW_LIBFUZZER
int main(int argc, char **argv) { return testsupport::ReplayFuzzInputs(argc, argv, "read"); }
#endif
