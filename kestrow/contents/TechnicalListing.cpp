/*
 * Steps the unzip engine through a zip file's entries and lays each out as a fixed-width line, in
 * a window or a text file. The installed hooks lead both kinds into BuildTechnicalListing, which
 * prepares the output, sets up the engine and asks for one entry after another. MakeOutString
 * reads whichever entry the engine currently stands on, so it must run before the next step.
 * Listing and engine failures arrive as exceptions at one shared ending, which restores the
 * pointer, warns and settles the result code.
 */
#include "kestrow/contents/TechnicalListing.h"

#include "kestrow/app/OperationHooks.h"
#include "kestrow/contents/EntryItems.h"
#include "kestrow/contents/frmTechList.h"
#include "kestrow/mainwindow/OperationDisplay.h"
#include "kestrow/operations/OperationEngines.h"
#include "platform/MessageService.h"
#include "platform/MousePointer.h"
#include "platform/StatusBar.h"
#include "zipengine/ResultCodes.h"
#include "zipengine/UnzipEngine.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPointer>
#include <QPushButton>

#include <cmath>
#include <limits>
#include <optional>

namespace kestrow {

using zipengine::UnzipEngine;
namespace UnzipResult = zipengine::UnzipResult;

const QString ListingColumnHeader = QStringLiteral("   Date     FileSize    CompSize     Attr   File");
const QString ListingFooterMaker = QStringLiteral("Listing by 'Kestrow' from Fernhollow Software");
const QString ListingFooterContact =
    QStringLiteral("Kestrow is part of the Kestrow suite; report problems to its maintainers.");

namespace {

const QString Title = QStringLiteral("Kestrow");

void Warn(const QString &text) { platform::ShowMessage(platform::MessageIcon::Exclamation, Title, text); }

QString Digits(qint64 value) { return QString::number(value); }

QString RateText(int rate) { return QString::number(rate) + u'%'; }

// A failure of the listing: the message shown and, in file mode, written last.
struct ListingFailure {
    QString message;
};

// The list file: every line ends in CR LF; a failed write is a failure.
class ListFile {
public:
    explicit ListFile(const QString &path) : file_(path) {}
    bool open() { return file_.open(QIODevice::WriteOnly | QIODevice::Truncate); }
    bool isOpen() const { return file_.isOpen(); }
    void write(const QString &line)
    {
        const QByteArray bytes = line.toUtf8() + "\r\n";
        // A short write counts as a failure too, not only an error return.
        if (file_.write(bytes) != bytes.size())
            throw ListingFailure{QStringLiteral("TRZ: Error Reading Zip File Table")};
    }
    bool close()
    {
        // Closing a file that is not open counts as success, so a repeated call does no harm.
        if (!file_.isOpen())
            return true;
        // Buffered lines may fail to reach the disk only now, so the flush result is taken before
        // closing and the error state is checked after it.
        const bool flushed = file_.flush();
        file_.close();
        return flushed && file_.error() == QFileDevice::NoError;
    }

private:
    QFile file_;
};

const QString Rule65 = QString(65, u'=');

// One total: the sum stays within 64 bits.
void AddTo(qint64 &total, qint64 value)
{
    // Compares with the room that is left instead of adding first, because signed overflow is
    // undefined in C++.
    if (value > 0 && total > std::numeric_limits<qint64>::max() - value)
        throw ListingFailure{QStringLiteral("Too many files to list")};
    total += value;
}

} // namespace

int CompressionRate(qint64 expanded, qint64 compressed)
{
    // Keeps the division below from dividing by zero.
    if (expanded < 1)
        return 0;
    // The floor rounds towards minus infinity: 300 bytes packed to 200 give 33, while 1000 grown
    // to 1005 give -0.5, which becomes -1.
    return int(std::floor((double(expanded) - double(compressed)) * 100.0 / double(expanded)));
}

QString RightAligned(const QString &text, int width)
{
    // Text wider than its column is not cut; it pushes the rest of the line to the right, so no
    // digit is lost.
    return text.size() >= width ? text : QString(width - text.size(), u' ') + text;
}

QString ListingLine(const ListingEntry &entry)
{
    // The fields are 9, 11, 10, 5, 6 and 3 characters wide, so the name begins after 44
    // characters, where "File" stands in ListingColumnHeader. A short or empty date is padded to
    // keep that place.
    QString line = u' ' + entry.dateTime.left(8);
    if (line.size() < 9)
        line += QString(9 - line.size(), u' ');
    line += RightAligned(Digits(entry.size), 11);
    line += RightAligned(Digits(entry.compressedSize), 10);
    // Without both sizes there is no meaningful rate; five blanks hold its column.
    if (entry.size < 1 || entry.compressedSize < 1)
        line += QString(5, u' ');
    else
        line += RightAligned(RateText(CompressionRate(entry.size, entry.compressedSize)), 5);
    line += (entry.attributes & ReadOnlyBit) ? QStringLiteral("  r") : QStringLiteral("  -");
    line += (entry.attributes & HiddenBit) ? u'h' : u'-';
    line += (entry.attributes & SystemBit) ? u's' : u'-';
    line += (entry.attributes & ArchiveBit) ? u'a' : u'-';
    line += (entry.attributes & EncryptedMask) ? QStringLiteral(" * ") : QStringLiteral("   ");
    return line + entry.name;
}

QString MakeOutString()
{
    const UnzipEngine &ucs = UnzipControl();
    const QVariant compressed = ucs.Property(UnzipEngine::EntryCompressedSize);
    const QVariant size = ucs.Property(UnzipEngine::EntrySize);
    const QVariant when = ucs.Property(UnzipEngine::EntryDateTime);
    const QVariant attributes = ucs.Property(UnzipEngine::EntryAttributes);
    const QVariant name = ucs.Property(UnzipEngine::EntryName);
    bool sizeOk = false, compressedOk = false, attributesOk = false;
    ListingEntry entry;
    entry.size = size.toLongLong(&sizeOk);
    entry.compressedSize = compressed.toLongLong(&compressedOk);
    entry.attributes = attributes.toInt(&attributesOk);
    entry.dateTime = when.toString();
    // One line per entry: a tab or line break in the name shows as "_", as
    // the contents window shows it.
    entry.name = ShownEntryName(name.toString());
    // A property that is missing or not a number ends in a warning and an empty string, not an
    // exception, so the caller's listing goes on with an empty line for this entry.
    if (!sizeOk || !compressedOk || !attributesOk || !when.isValid() || !name.isValid()) {
        Warn(QStringLiteral("MakeOutString Error: the unzip engine reports no current entry"));
        return QString();
    }
    return ListingLine(entry);
}

QString MakeTotalsString(qint64 totalExpanded, qint64 totalCompressed, int totalRate, int entryCount)
{
    // " Totals: " is 9 characters long, as wide as the date field, so the sums stand right under
    // the size columns of the entry lines.
    return QStringLiteral(" Totals: ") + RightAligned(Digits(totalExpanded), 11) +
           RightAligned(Digits(totalCompressed), 10) + RightAligned(RateText(totalRate), 5) +
           RightAligned(QString::number(entryCount), 11) + QStringLiteral(" Files");
}

QString ListingTitle(const QString &zipPath)
{
    const QLocale locale = QLocale::system();
    const QDateTime now = QDateTime::currentDateTime();
    return locale.toString(now.date(), QLocale::ShortFormat) + u' ' + locale.toString(now.time(), QLocale::ShortFormat) +
           QStringLiteral(" - Contents of ") + zipPath;
}

int BuildTechnicalListing(ListingMode mode, const QString &zipPath, int entryCount, const QString &listFilePath)
{
    // Stands until the engine reports something, so an empty archive and a failure during
    // preparation both return it.
    int result = UnzipResult::OutputFileError;
    if (entryCount <= 0)
        return result;
    platform::ShowHourglass();
    // QPointer turns null if the window is destroyed, which the failure path checks before
    // touching it.
    QPointer<frmTechList> window;
    std::optional<ListFile> file;
    QStringList lines;  // window mode: added to ZList in one go
    bool engineReported = false;
    QString failureMessage;
    try {
        const QString title = ListingTitle(zipPath);
        if (mode == ListingMode::Window) {
            window = &TechListWindow();
            window->ZList->clear();
            window->ZName->setText(zipPath);
            window->ZNum->setText(QString::number(entryCount));
            window->PLab[0]->setText(title);
            window->PLab[1]->setText(ListingColumnHeader);
            window->PLab[2]->clear();
            window->CmpTotal->clear();
            window->ExpTotal->clear();
            window->CmpPC->clear();
            window->lblWait->show();
            // Printing and closing are barred while the list is incomplete. Closing is allowed
            // again on both ways out, printing only after a complete listing.
            window->cmdPrint->setEnabled(false);
            window->cmdClose->setEnabled(false);
            window->show();
            window->raise();
            // Gives the window a chance to paint now, since the loop below handles no events in
            // window mode.
            QCoreApplication::processEvents();
        } else {
            file.emplace(listFilePath);
            if (!file->open())
                throw ListingFailure{QStringLiteral("TRZ: Error Reading Zip File Table")};
            file->write(title);
            file->write(QString());
            file->write(ListingColumnHeader);
            file->write(Rule65);
        }

        qint64 totalCompressed = 0, totalExpanded = 0;
        int totalRate = 0;
        ResetUnzipEngine();
        SetUnzip(UnzipEngine::Quiet, true);
        // The file and the pattern must be set before the first NextEntry, which steps through
        // what they select.
        SetUnzip(UnzipEngine::ZipFile, zipPath);
        SetUnzip(UnzipEngine::Entries, QStringLiteral("*.*"));
        ShowItemStatus(QString());
        ShowStatus(QStringLiteral("Reading Zip File Contents"));

        // The engine counts at most 32767 entries; from there on the steps go
        // on to the last entry, so that a large archive is listed whole.
        const bool countCapped = entryCount >= 32767;
        int listed = 0;
        for (;;) {
            // An exact count ends the loop without asking for a step past the last entry: with 500
            // entries there are 500 steps.
            if (!countCapped && listed >= entryCount)
                break;
            SetUnzip(UnzipEngine::Action, UnzipEngine::NextEntry);
            result = UnzipControl().Property(UnzipEngine::Result).toInt();
            // From here on result holds the engine's own code and not the preset one, which the
            // ending needs to tell apart.
            engineReported = true;
            // With a capped count, running out of entries is the normal end, so it becomes Ok:
            // with 40000 entries, step 40001 ends the loop. If already the first step is out of
            // bounds, nothing was listed and it stays a failure.
            if (countCapped && result == UnzipResult::IndexOutOfBounds && listed > 0) {
                result = UnzipResult::Ok;
                break;
            }
            if (result != UnzipResult::Ok)
                break;
            // The sums come first, so an entry that would overflow them ends the listing before it
            // is counted or written.
            AddTo(totalCompressed, UnzipControl().Property(UnzipEngine::EntryCompressedSize).toLongLong());
            AddTo(totalExpanded, UnzipControl().Property(UnzipEngine::EntrySize).toLongLong());
            ++listed;
            if (mode == ListingMode::Window) {
                lines << MakeOutString();
            } else {
                file->write(MakeOutString());
                // Keeps the program responsive during a long listing to a file.
                QCoreApplication::processEvents();
            }
        }

        const QString resultText = zipengine::GetResultText(zipengine::ResultTable::Unzip, result);
        ShowStatus(resultText);
        if (result != UnzipResult::Ok)
            throw ListingFailure{resultText};

        // The rate stays 0 when either sum is 0, as for an archive holding only empty files.
        if (totalExpanded > 0 && totalCompressed > 0)
            totalRate = CompressionRate(totalExpanded, totalCompressed);
        const QString totals = MakeTotalsString(totalExpanded, totalCompressed, totalRate, listed);
        if (mode == ListingMode::Window) {
            QLocale locale = QLocale::system();
            // Clearing this option makes the two totals show the system's group separators.
            locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
            window->ZList->addItems(lines);
            // The failure path adds whatever is left in lines, so they are emptied once shown, to
            // keep them from appearing twice.
            lines.clear();
            // Replaces the count shown at the start, which may have been the capped one, with the
            // number actually listed.
            window->ZNum->setText(QString::number(listed));
            window->CmpPC->setText(QString::number(totalRate) + QStringLiteral(" %"));
            window->lblWait->hide();
            window->CmpTotal->setText(locale.toString(totalCompressed));
            window->ExpTotal->setText(locale.toString(totalExpanded));
            window->cmdClose->setEnabled(true);
            window->PLab[2]->setText(totals);
            window->cmdPrint->setEnabled(window->ZList->count() > 0);
        } else {
            file->write(Rule65);
            file->write(totals);
            file->write(QString());
            file->write(ListingFooterMaker);
            file->write(ListingFooterContact);
            // The listing counts as done only when the last buffered bytes are written too.
            if (!file->close())
                throw ListingFailure{QStringLiteral("TRZ: Error Reading Zip File Table")};
        }
        platform::ShowNormalPointer();
        return result;
    } catch (const ListingFailure &failure) {
        failureMessage = failure.message;
    } catch (const EngineError &) {
        failureMessage = QStringLiteral("TRZ: Error Reading Zip File Table");
    }
    platform::ShowNormalPointer();
    if (window) {
        // Shows the entries read before the failure, which so far were only gathered in lines.
        window->ZList->addItems(lines);
        window->cmdClose->setEnabled(true);
    }
    Warn(failureMessage);
    if (file && file->isOpen()) {
        // The message becomes the file's last line. If that write fails as well, the exception is
        // dropped, since the user has already been warned.
        try {
            file->write(failureMessage);
        } catch (const ListingFailure &) {
        }
        file->close();
    }
    // A list file that could not be written is a failure even when the engine
    // had read every entry.
    if (!engineReported || result == UnzipResult::Ok)
        result = UnzipResult::OutputFileError;
    // An error code from the engine is passed on unchanged; only Ok or a missing report was
    // replaced above.
    return result;
}

void InstallTechnicalListingHooks()
{
    OperationHooks &hand = OperationHandOver();
    // Window mode never reads the list file path, so an empty one is passed.
    hand.ViewContents = [](const QString &zipPath, int entryCount) {
        return BuildTechnicalListing(ListingMode::Window, zipPath, entryCount, QString());
    };
    hand.ListContentsToFile = [](const QString &zipPath, int entryCount, const QString &listFile) {
        return BuildTechnicalListing(ListingMode::File, zipPath, entryCount, listFile);
    };
}

} // namespace kestrow
