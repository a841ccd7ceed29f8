/*
 * Draws lines of text one below the other, starting a new page when the next would not fit, on the
 * default printer or into a PDF. The target and the document name are set before the painter
 * begins, since that starts the print job. Each failure leaves through one helper, which accepts a
 * null error pointer.
 */
#include "platform/PrintModule.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

// No default printer is an error, never a silent PDF.
extern "C" Q_DECL_EXPORT bool kestrow_print_lines(const QString &pdfFile, const QString &documentName, const QStringList &lines,
                                    const QString &fontFamily, int pointSize, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QPrinter printer(QPrinter::HighResolution);
    if (pdfFile.isEmpty()) {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull())
            return fail(QStringLiteral("No default printer is set up."));
        printer.setPrinterName(info.printerName());
    } else {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdfFile);
    }
    printer.setDocName(documentName);
    QPainter painter;
    if (!painter.begin(&printer))
        return fail(QStringLiteral("The printer could not be started."));
    QFont font(fontFamily, pointSize);
    font.setStyleHint(QFont::Monospace);
    painter.setFont(font);
    // Measured for the printer, not the screen, so that the line heights are in the same device
    // pixels as the page rectangle.
    const QFontMetrics metrics(font, &printer);
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const int lineHeight = metrics.lineSpacing();
    // drawText places the baseline at y, so the first one lies an ascent below the top edge.
    int y = metrics.ascent();
    for (const QString &line : lines) {
        // With ascent 80, descent 20, spacing 110 and height 1000, the ninth baseline is 960 and
        // fits (980); the tenth, at 1070, opens a new page.
        if (y + metrics.descent() > page.height()) {
            if (!printer.newPage())
                return fail(QStringLiteral("The printer could not start a new page."));
            y = metrics.ascent();
        }
        painter.drawText(0, y, line);
        y += lineHeight;
    }
    if (!painter.end())
        return fail(QStringLiteral("The printout could not be finished."));
    return true;
}
