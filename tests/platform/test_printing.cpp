/*
 * Prints to PDF files through the print service and reads them back, and checks that the programs
 * do not carry the printing libraries themselves. The service loads its module from the folder
 * given to SetPrintModuleFolder. That setting outlives a test, so the tests that print set it
 * first, and those that point it at a temporary folder put it back to KESTROW_PROGRAM_DIR, which
 * has to hold the built programs and the module.
 */
#include "platform/PrintService.h"
#include "platform/InstalledLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
        // The module the programs load on their first print, from beside them.
        platform::SetPrintModuleFolder(KESTROW_PROGRAM_DIR);
        platform::PrinterPrintService printer(pdf);
        QStringList lines;
        for (int i = 1; i <= 150; ++i)
            lines << QStringLiteral("Line %1 of the listing").arg(i);
        QString error;
        QVERIFY2(printer.printLines("Listing", lines, "Courier New", 10, &error), qPrintable(error));

        QProcess text;
        // The last argument, "-", sends the text to standard output instead of a file.
        text.start("pdftotext", {"-layout", pdf, "-"});
        QVERIFY(text.waitForFinished(20000));
        const QString out = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY(out.contains("Line 1 of the listing"));
        QVERIFY(out.contains("Line 150 of the listing"));
        // pdftotext writes a form feed after each page, so two of them mean at least two pages.
        QVERIFY2(out.count(u'\f') >= 2, "150 lines need more than one page");
    }

    // Without its module printing fails with the loader's reason, and writes
    // nothing; the module found again prints.
    void a_missing_module_is_an_error()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath("out.pdf");
        // The folder is new and empty, so loading the module has to fail.
        platform::SetPrintModuleFolder(dir.path());
        platform::PrinterPrintService printer(pdf);
        QString error;
        QVERIFY(!printer.printLines("Listing", {"a line"}, "Courier New", 10, &error));
        QVERIFY2(error.startsWith("The printing module could not be loaded ("), qPrintable(error));
        QVERIFY2(error.contains(platform::PrintModuleName), qPrintable(error));
        QVERIFY(!QFileInfo::exists(pdf));

        platform::SetPrintModuleFolder(KESTROW_PROGRAM_DIR);
        // The same printer object as before: a failed load must not be remembered, or this second
        // try would fail too.
        QVERIFY2(printer.printLines("Listing", {"a line"}, "Courier New", 10, &error), qPrintable(error));
        QVERIFY(QFileInfo(pdf).size() > 0);
    }

    // An installed copy finds the module in lib/kestrow/modules/ beside its bin/.
    void an_installed_copy_finds_the_module()
    {
        QTemporaryDir root;
        QVERIFY(QDir().mkpath(root.filePath("usr/bin")));
        QVERIFY(QDir().mkpath(root.filePath("usr/lib/kestrow/modules")));
        // The folder goes in and comes back with a slash at its end, so the module's file name can
        // be appended directly.
        const QString folder = platform::InstalledModuleFolder(root.filePath("usr/bin") + "/");
        QCOMPARE(folder, root.filePath("usr/lib/kestrow/modules") + "/");
        QVERIFY(QFile::copy(QStringLiteral(KESTROW_PROGRAM_DIR "/") + platform::PrintModuleName,
                            folder + platform::PrintModuleName));
        platform::SetPrintModuleFolder(folder);
        platform::PrinterPrintService printer(root.filePath("out.pdf"));
        QString error;
        QVERIFY2(printer.printLines("Listing", {"a line"}, "Courier New", 10, &error), qPrintable(error));
        QVERIFY(QFileInfo(root.filePath("out.pdf")).size() > 0);
        // The temporary tree goes away with this test, so the setting must not go on pointing into
        // it.
        platform::SetPrintModuleFolder(KESTROW_PROGRAM_DIR);
    }

    // The programs start without the printing libraries.
    void the_programs_do_not_link_printing()
    {
        for (const char *program : {"kestrow", "tallivor"}) {
            QProcess ldd;
            ldd.start("ldd", {QStringLiteral(KESTROW_PROGRAM_DIR "/") + program});
            QVERIFY(ldd.waitForFinished(20000));
            const QString out = QString::fromLocal8Bit(ldd.readAllStandardOutput());
            // Shows that ldd really listed the libraries. Empty output, as from a program that was
            // not found, would pass the check for absent names below.
            QVERIFY2(out.contains("libQt6Widgets"), qPrintable(out));
            QVERIFY2(!out.contains("libQt6PrintSupport") && !out.contains("libQt6Network"), qPrintable(out));
        }
    }
};

QTEST_MAIN(TestPrinting)
#include "test_printing.moc"
