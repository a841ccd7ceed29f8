#include "platform/PrintService.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestPrinting : public QObject {
    Q_OBJECT
private slots:
    void prints_lines_over_pages()
    {
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        QTemporaryDir dir;
        const QString pdf = dir.filePath("out.pdf");
        platform::PrinterPrintService printer(pdf);
        QStringList lines;
        for (int i = 1; i <= 150; ++i)
            lines << QStringLiteral("Line %1 of the listing").arg(i);
        QString error;
        QVERIFY2(printer.printLines("Listing", lines, "Courier New", 10, &error), qPrintable(error));

        QProcess text;
        text.start("pdftotext", {"-layout", pdf, "-"});
        QVERIFY(text.waitForFinished(20000));
        const QString out = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY(out.contains("Line 1 of the listing"));
        QVERIFY(out.contains("Line 150 of the listing"));
        QVERIFY2(out.count(u'\f') >= 2, "150 lines need more than one page");
    }
};

QTEST_MAIN(TestPrinting)
#include "test_printing.moc"
