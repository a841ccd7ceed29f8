#pragma once
// The printing module's one entry point. Printing needs Qt PrintSupport (and
// through it the print system's libraries), which the programs load only when
// the user prints: the module libkestrow_print.so holds this function and
// PrintService.cpp loads it on first use.
#include <QString>
#include <QtGlobal>
#include <QStringList>

// Prints the lines in the font on the default printer, or into a PDF when
// `pdfFile` is set; false with a reason when it could not.
extern "C" Q_DECL_EXPORT bool kestrow_print_lines(const QString &pdfFile, const QString &documentName, const QStringList &lines,
                                    const QString &fontFamily, int pointSize, QString *error);
