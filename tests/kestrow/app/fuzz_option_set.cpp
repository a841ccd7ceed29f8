// Fuzz harness of the option-set reader: any bytes as a set file, written to
// a file in a temporary folder and read with OptionTable::ReadSetFile. Built
// with libFuzzer (KESTROW_FUZZ with clang) it fuzzes; built without it, main()
// replays the files named on the command line.
#include "FuzzReplay.h"
#include "kestrow/app/OptionTable.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

using kestrow::OptionTable;

namespace {

using testsupport::Check;

bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }

bool Trimmed(const QString &text)
{
    return text.isEmpty() || (!IsBlank(text.front()) && !IsBlank(text.back()));
}

using Pairs = std::vector<std::pair<QString, QString>>;

Pairs UsedSlots(const OptionTable &table)
{
    Pairs used;
    for (int i = 0; i < OptionTable::SlotCount; ++i)
        if (!table.slot(i).key.isEmpty())
            used.emplace_back(table.slot(i).key, table.slot(i).value);
    return used;
}

void CheckTable(const OptionTable &table, bool read)
{
    Check(table.usedCount() >= 0 && table.usedCount() <= OptionTable::SlotCount, "at most 61 slots");
    Check(read || table.usedCount() == 0, "an unread file leaves the table empty");
    for (int i = 0; i < OptionTable::SlotCount; ++i) {
        const OptionTable::Slot &slot = table.slot(i);
        Check(!slot.key.contains(u'\n') && !slot.key.contains(u'\r') && !slot.value.contains(u'\n')
                  && !slot.value.contains(u'\r'),
              "no line end inside a slot");
        Check(!slot.key.contains(u'='), "no equals sign in a key");
        Check(Trimmed(slot.key) && Trimmed(slot.value), "keys and values without surrounding blanks");
        if (slot.key.isEmpty())
            continue;
        const std::optional<QString> got = table.GetOption(slot.key);
        Check(got.has_value(), "every used slot is found by its key");
        int first = 0;
        while (table.slot(first).key != slot.key)
            ++first;
        Check(first <= i && *got == table.slot(first).value, "the key reads the value of its first slot");
    }
}

void ReadOnce(const QByteArray &input)
{
    const QString path = testsupport::FuzzFolder().filePath(QStringLiteral("Fuzz.Set"));
    Check(testsupport::WriteFuzzInput(path, input), "the input written");
    OptionTable table;
    const bool read = table.ReadSetFile(path, QStringLiteral("FUZZ.SET"));
    Check(read == (table.lastReadFailure() == OptionTable::ReadFailure::None), "the failure matches the answer");
    Check(read || table.lastReadFailure() == OptionTable::ReadFailure::Unreadable, "an existing file is never missing");
    CheckTable(table, read);

    // The in-memory pieces the reader is built from.
    const QString text = kestrow::DecodeSetText(input);
    Check(text.size() <= input.size(), "one character at most per byte");
    for (const QString &line : text.split(u'\n'))
        Check(!kestrow::CommaDelimitedFields(line).isEmpty(), "a line has at least one field");

    // Written back and read again, a table gives the same slots, as long as no
    // slot holds both a comma and a double quote (which no line of a set file
    // can carry) and no line grows past the reader's bound in UTF-8.
    if (!read || input.size() > 16384)
        return;
    const Pairs before = UsedSlots(table);
    for (const auto &[key, value] : before)
        if ((key + value).contains(u',') && (key + value).contains(u'"'))
            return;
    const QString copy = testsupport::FuzzFolder().filePath(QStringLiteral("COPY.SET"));
    Check(table.WriteSetFile(copy), "the table written back");
    OptionTable again;
    const bool readAgain = again.ReadSetFile(copy, QStringLiteral("copy.set"));
    Check(readAgain || before.empty(), "the written table reads again");
    CheckTable(again, readAgain);
    Check(UsedSlots(again) == before, "the same slots after writing and reading again");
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
