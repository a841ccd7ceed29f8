#pragma once
// The number and size texts of the summary and the report. Separators and the
// decimal point come from the default QLocale.
#include <QString>

namespace tallivor {

// A whole number with thousands separators ("#,##0"), any size.
QString GroupedNumber(qint64 value);

// The text right-aligned in a field of `width` blanks. A longer text loses
// leading blanks only, never a digit, so large figures widen their field.
QString RightAligned(const QString &text, int width);

// A size in kb or Mb with one decimal, right-aligned in `width`:
// "0.0 kb" for 0, "< 0.1 kb" below a tenth of a kb, Mb above 920 kb.
QString SizeText(qint64 bytes, int width);

// The share of all bytes the main window shows: whole per cent, halves to
// even; "< 1%" for a share that rounds to 0 of bytes that are not 0.
QString WindowShareText(qint64 bytes, qint64 allBytes);

// The share piece of a report line, 8 characters: blanks when there are no
// bytes at all, "  < 0.1%" below a tenth, else one decimal and "%".
QString ReportShareText(qint64 bytes, qint64 allBytes);

} // namespace tallivor
