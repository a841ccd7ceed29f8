/*
 * Formats counts, sizes and shares as text. GroupDigits and OneDecimal do the digit work for the
 * public functions, which add the sign, the unit and the padding.
 */
#include "tallivor/SummaryFormat.h"

#include <QLocale>

#include <cmath>

namespace tallivor {

namespace {

// Expects digits without a sign. A separator goes in wherever the digits left are a multiple of
// three: "1234567" has 7, so one comes before index 1 and one before index 4.
QString GroupDigits(const QString &digits)
{
    const QString separator = QLocale().groupSeparator();
    QString grouped;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            grouped += separator;
        grouped += digits[i];
    }
    return grouped;
}

// One decimal with thousands separators ("#,##0.0"), halves away from zero.
QString OneDecimal(double value)
{
    const bool negative = value < 0;
    // Rounding to whole tenths first lets a carry reach the whole part: 9.96 gives 100 tenths and
    // so "10.0".
    const long long tenths = std::llround(std::fabs(value) * 10.0);
    QString text = GroupDigits(QString::number(tenths / 10)) + QLocale().decimalPoint()
                   + QString::number(tenths % 10);
    return negative ? u'-' + text : text;
}

} // namespace

QString GroupedNumber(qint64 value)
{
    // The sign is cut from the text instead of negating the value, because the smallest qint64 has
    // no positive counterpart.
    if (value < 0)
        return u'-' + GroupDigits(QString::number(value).mid(1));
    return GroupDigits(QString::number(value));
}

QString RightAligned(const QString &text, int width)
{
    if (text.size() <= width)
        return QString(width - text.size(), u' ') + text;
    qsizetype drop = 0;
    while (drop < text.size() - width && text[drop] == u' ')
        ++drop;
    return text.mid(drop);
}

QString SizeText(qint64 bytes, int width)
{
    if (bytes == 0)
        return RightAligned(QStringLiteral("0.0 kb"), width);
    const float k = float(bytes) / 1024.0f;
    QString text;
    // 942,080 bytes are exactly 920 and still read "920.0 kb"; 942,592 bytes are 920.5 and read
    // "0.9 Mb".
    if (k > 920.0f)
        text = OneDecimal(double(k / 1024.0f)) + QStringLiteral(" Mb");
    else if (k < 0.1f)
        text = QStringLiteral("       < 0.1 kb");
    else
        text = OneDecimal(double(k)) + QStringLiteral(" kb");
    return RightAligned(text, width);
}

QString WindowShareText(qint64 bytes, qint64 allBytes)
{
    // 1 byte of 200 is 0.5, rounds to 0 and reads "< 1%"; 3 of 200 are 1.5 and read "2%".
    const double p = std::nearbyint(double(bytes) * 100.0 / double(allBytes));
    if (p <= 0 && bytes != 0)
        return QStringLiteral("< 1%");
    return QString::number(qint64(p)) + u'%';
}

QString ReportShareText(qint64 bytes, qint64 allBytes)
{
    if (allBytes <= 0)
        return QString(8, u' ');
    const float s = float(double(bytes) * 100.0 / double(allBytes));
    if (s < 0.1f)
        return QStringLiteral("  < 0.1%");
    return RightAligned(OneDecimal(double(s)) + u'%', 8);
}

} // namespace tallivor
