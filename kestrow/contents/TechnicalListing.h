#pragma once
// The technical listing of a zip file: one fixed-width line per entry (date,
// sizes, rate, attributes, encryption mark, name) and a totals line, built
// from the unzip engine's entry steps into the listing window frmTechList or
// into the list file.
#include <QString>
#include <QStringList>

namespace kestrow {

enum class ListingMode { Window = 1, File = 2 };

// The details of one entry as the unzip engine reports them after a step.
struct ListingEntry {
    qint64 size = 0;            // property 26
    qint64 compressedSize = 0;  // property 27
    QString dateTime;           // property 31, "MM/dd/yy HH:mm"
    int attributes = 0;         // property 33
    QString name;               // property 32
};

// Attribute bits of property 33.
constexpr int ReadOnlyBit = 0x01, HiddenBit = 0x02, SystemBit = 0x04, ArchiveBit = 0x20;
constexpr int EncryptedMask = 0x1F40;

// Texts of the listing.
extern const QString ListingColumnHeader;  // "   Date     FileSize    CompSize     Attr   File"
extern const QString ListingFooterMaker;   // "Listing by 'Kestrow' from Fernhollow Software"
extern const QString ListingFooterContact;

// floor((expanded - compressed) * 100 / expanded), in floating point; 0 for
// an expanded size below 1.
int CompressionRate(qint64 expanded, qint64 compressed);

// `text` right-aligned in a field of `width` characters. A longer text keeps
// all its characters (and pushes the rest of the line to the right): a size
// is never shown with digits missing.
QString RightAligned(const QString &text, int width);

// The listing line of one entry, laid out column for column.
QString ListingLine(const ListingEntry &entry);
// The listing line of the unzip engine's current entry; after a failure a
// message "MakeOutString Error: ..." and the empty text.
QString MakeOutString();
// " Totals: ", the expanded and compressed totals, the rate and "%", the
// entry count and " Files".
QString MakeTotalsString(qint64 totalExpanded, qint64 totalCompressed, int totalRate, int entryCount);

// Today's date and time in the short formats, " - Contents of " and the path.
QString ListingTitle(const QString &zipPath);

// Lists the entries of the zip file into the listing window or the list file
// and returns the unzip engine's last result code: 28 when it fails before the
// engine gave one, or when the list file could not be written. Nothing happens
// (28) for an entry count of 0 or less.
int BuildTechnicalListing(ListingMode mode, const QString &zipPath, int entryCount, const QString &listFilePath);

// Installs the operation driver's ViewContents and ListContentsToFile.
void InstallTechnicalListingHooks();

} // namespace kestrow
