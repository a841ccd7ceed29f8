#pragma once
// The option-set file and its in-memory image: 61 key/value slots, read and
// written line for line so that keys keep their places and unknown keys survive.
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace kestrow {

class OptionTable {
public:
    static constexpr int SlotCount = 61;
    // Bounds of what ReadSetFile accepts as a set file.
    static constexpr qsizetype MaxSetFileBytes = 1 << 20;
    static constexpr qsizetype MaxSetLineBytes = 64 << 10;

    struct Slot {
        QString key;  // empty: the slot is free
        QString value;
    };

    // Clears the table and reads the file `fullPath`, whose name must equal
    // `expectedName` ignoring case (hidden files included). False when there is
    // no such file, or when the file is unreadable (then the table is empty too).
    bool ReadSetFile(const QString &fullPath, const QString &expectedName);
    std::optional<QString> GetOption(const QString &key) const;
    // Stores at the first slot that is free or holds the key; false when full.
    bool PutOption(const QString &key, const QString &value);
    // Writes every used slot as key=value with CR LF, between double quotes
    // when it holds a comma (and no double quote). The file is written
    // beside the old one and renamed over it, so a failure never leaves a
    // half-written set. An existing file whose name differs only in case is
    // the one replaced.
    bool WriteSetFile(const QString &fullPath) const;

    void Clear();
    const Slot &slot(int index) const { return slots_[index]; }
    int usedCount() const;

    // Why the last ReadSetFile failed (for tests): none, missing, unreadable.
    enum class ReadFailure { None, Missing, Unreadable };
    ReadFailure lastReadFailure() const { return lastFailure_; }

private:
    std::array<Slot, SlotCount> slots_;
    ReadFailure lastFailure_ = ReadFailure::None;
};

// The comma-delimited fields of one line of a set file: blanks at a field's
// start are skipped; a field that opens with a double quote ends at the next
// one; any other field ends at the first comma.
QStringList CommaDelimitedFields(const QString &line);

// Decodes a set file: UTF-8 when the bytes are valid UTF-8, else Windows-1252
// (files written by older Windows programs). Files are written in UTF-8.
QString DecodeSetText(const QByteArray &bytes);

// The leading number of a text, as set values are read ("12abc" is 12, "abc" 0).
double LeadingNumber(const QString &text);

// The set name of a set file name: the text before the first upper-case
// ".SET" (upper-cased) when that starts at the second character or later;
// otherwise empty, which stands for the default set.
QString SetNameOf(const QString &fileName);

} // namespace kestrow
