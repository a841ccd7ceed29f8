/*
 * Reads file sizes and turns sizes and free space into the texts the windows show. A negative size
 * stands for an error throughout: FileSizeOrError produces it, the sums carry it on, and the
 * formatting turns it into an error text.
 */
#include "kestrow/mainwindow/Sizes.h"

#include "kestrow/app/MainWindowHooks.h"
#include "kestrow/app/ProgramState.h"

#include <QFileInfo>
#include <QLocale>
#include <cmath>

namespace kestrow {

namespace {
// Digits grouped in thousands with ",", whatever the user's locale.
QString Grouped(qint64 value)
{
    // The C locale leaves out group separators unless its number options are reset: 1234567 then
    // gives "1,234,567".
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::DefaultNumberOptions);
    return c.toString(value);
}

// A number in general form: no grouping, no trailing zeros.
QString General(double value)
{
    return QString::number(value, 'g', 15);
}
} // namespace

qint64 FileSizeOrError(const QString &path)
{
    // A wildcard names no single file, so it has no size; folders and missing files give -1 as
    // well.
    if (path.contains(u'*') || path.contains(u'?'))
        return -1;
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return -1;
    return info.size();
}

QString FormatSizeText(qint64 bytes)
{
    if (bytes < 0)
        return QStringLiteral("-Error-");
    if (bytes == 0)
        return QString();
    if (bytes < 1024)
        return QStringLiteral(" < 1 kB");
    const double kilobytes = double(bytes) / 1024.0;
    // Exactly 1,048,576 bytes still shows as "1,024 kB"; 1,572,864 bytes shows as " 1.5 MB"
    // without the leading blank.
    if (kilobytes <= 1024.0)
        return Grouped(qint64(std::round(kilobytes))) + QStringLiteral(" kB");
    const double megabytes = kilobytes / 1024.0;
    return QString::number(std::round(megabytes * 10.0) / 10.0, 'f', 1) + QStringLiteral(" MB");
}

QString FormatSize(qint64 bytes)
{
    // The hint step runs only for an error size while its countdown is not zero, and before the
    // text is made.
    if (bytes < 0 && App().ListHintCountdown != 0 && Hooks().ListHintStep)
        Hooks().ListHintStep();
    return FormatSizeText(bytes);
}

FreeSpaceText FormatFreeSpace(qint64 freeBytes, qint64 totalBytes)
{
    FreeSpaceText text;
    const double freeKb = double(freeBytes) / 1024.0;
    const double totalKb = double(totalBytes) / 1024.0;
    // A total of zero leaves the percentage empty instead of dividing by zero.
    if (totalKb != 0.0)
        text.percent = General(std::floor(freeKb * 100.0 / totalKb)) + QStringLiteral(" %");
    if (freeKb > 1024.0) {
        // Rounded down to two decimals, and to whole megabytes above 99: 2,560 kB gives "2.5 MB",
        // 153,700 kB gives 150.09 and so "150 MB".
        double megabytes = std::floor(freeKb * 100.0 / 1024.0) / 100.0;
        if (megabytes > 99.0)
            megabytes = std::floor(megabytes);
        text.free = General(megabytes) + QStringLiteral(" MB");
    } else {
        text.free = General(std::floor(freeKb)) + QStringLiteral(" kB");
    }
    return text;
}

void SelectionSize::add(const QString &path)
{
    // Once the total is negative, neither add nor subtract brings it back: the size of the failed
    // file is unknown.
    if (total_ < 0)
        return;
    const qint64 size = FileSizeOrError(path);
    total_ = size < 0 ? -1 : total_ + size;
}

void SelectionSize::subtract(const QString &path)
{
    if (total_ < 0)
        return;
    const qint64 size = FileSizeOrError(path);
    total_ = size < 0 ? -1 : total_ - size;
}

qint64 HighlightedSize(const QStringList &paths)
{
    qint64 sum = 0;
    for (const QString &path : paths) {
        const qint64 size = FileSizeOrError(path);
        sum = size < 0 ? -1 : sum + size;
        // One unreadable path makes the whole result -1; an empty list gives 0.
        if (sum < 0)
            break;
    }
    return sum;
}

QString SearchSelectionText(const QStringList &paths)
{
    qint64 sum = 0;
    for (const QString &path : paths) {
        const qint64 size = FileSizeOrError(path);
        if (size < 0)
            return QStringLiteral("   * File Count Error *");
        sum += size;
    }
    // Divided after summing, so small files count together: three of 600 bytes give 1800 / 1024,
    // shown as 1.
    return QStringLiteral("   Selected Files :  ") + Grouped(sum / 1024) + QStringLiteral(" Kb");
}

} // namespace kestrow
