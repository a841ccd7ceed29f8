// Fuzz harness of the access-control file reader: any bytes as KESTROW.SYS,
// read from a temporary folder as Kestrow and the panel read it, laid out
// again as the panel writes it and read again. Built with libFuzzer (KESTROW_FUZZ
// with clang) it fuzzes; built without it, main() replays the files named on
// the command line.
#include "FuzzReplay.h"
#include "kestrow/app/AccessControl.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

using namespace kestrow;

namespace {

using testsupport::Check;

void ReadOnce(const QByteArray &input)
{
    const AccessFile parsed = ParseAccessFile(input);
    Check(parsed.restrictions <= AllRestrictions, "restrictions within the seven bits");
    Check(!parsed.passwordRecord.contains(u'\n') && !parsed.passwordRecord.contains(u'\r'),
          "no line end in the second line");

    const QString folder = testsupport::FuzzFolder().path();
    Check(testsupport::WriteFuzzInput(folder + QStringLiteral("/KESTROW.SYS"), input), "the input written");
    AccessFile read;
    Check(ReadAccessFile(folder, read), "an existing file of this size is read");
    Check(read.restrictions == parsed.restrictions && read.passwordRecord == parsed.passwordRecord,
          "the file reads as its bytes parse");
    Check(ReadAccessFlags(folder) == parsed.restrictions, "Kestrow enforces what the panel reads");

    // Written back in the panel's layout, the file gives the same restrictions
    // and the same second line (as far as UTF-8 can carry it).
    const AccessFile again = ParseAccessFile(AccessFileBytes(parsed));
    Check(again.restrictions == parsed.restrictions, "the same restrictions after writing and reading again");
    if (QString::fromUtf8(parsed.passwordRecord.toUtf8()) == parsed.passwordRecord)
        Check(again.passwordRecord == parsed.passwordRecord.trimmed(), "the same second line after writing");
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
