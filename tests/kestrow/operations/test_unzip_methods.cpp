// A zip file whose entries 7-Zip wrote in five methods (Deflate64, LZMA,
// PPMd, BZip2, xz), through the real main window: Un-Zip writes every entry
// byte for byte, Test finds no errors, and the contents window lists the
// entries the engine steps through.
#include "OperationFixture.h"
#include "FixtureFiles.h"

#include "kestrow/contents/ZipDirectory.h"
#include "zipengine/UnzipEngine.h"

using namespace kestrow;

namespace {
const QString Complete = "Operation complete - no errors";

// Entry name -> the 7-Zip method it is written with; each entry's text
// differs and compresses.
const QList<QPair<QString, QString>> MethodEntries = {
    {"deflate64.txt", "Deflate64"}, {"lzma.txt", "LZMA"}, {"ppmd.txt", "PPMd"}, {"bzip2.txt", "BZip2"}, {"xz.txt", "XZ"},
};

QByteArray EntryText(const QString &name)
{
    QByteArray text;
    for (int i = 0; i < 5000; ++i)
        text += name.toUtf8() + " line " + QByteArray::number(i * 37 % 1009) + "\n";
    return text;
}

// Adds each entry to `zip` with its own method (7-Zip adds to an existing zip).
bool MakeMethodsZip(OperationFixture &f, const QString &zip)
{
    const QString files = f.root + "/files";
    for (const auto &[name, method] : MethodEntries) {
        if (!testsupport::WriteFile(files + "/" + name, EntryText(name)))
            return false;
        if (testsupport::Run("7zz", {"a", "-tzip", "-mm=" + method, zip, name}, files).exitCode != 0)
            return false;
    }
    return true;
}
} // namespace

class TestUnzipMethods : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        if (QStandardPaths::findExecutable("7zz").isEmpty())
            QSKIP("7-Zip (7zz) is needed to write the entries");
    }

    void unzip_writes_every_method()
    {
        OperationFixture f;
        QVERIFY(MakeMethodsZip(f, f.drive + "/src/methods.zip"));
        frmKestrow &w = f.openWithDriver();
        w.SourceSpec->setEditText("methods.zip");
        QCOMPARE(w.Mode(), Mode::UnZip);
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(f.status2(), Complete);
        QVERIFY(f.services.messages.asked.isEmpty());
        for (const auto &entry : MethodEntries)
            QVERIFY2(testsupport::ReadFile(f.target(entry.first)) == EntryText(entry.first), qPrintable(entry.first));
    }

    void test_finds_no_errors_in_every_method()
    {
        OperationFixture f;
        const QString zip = f.drive + "/src/methods.zip";
        QVERIFY(MakeMethodsZip(f, zip));
        frmKestrow &w = f.openWithDriver();
        AdvancedWindow().ViewZip->setText(frmAdvanced::TestCaption);
        AdvancedWindow().ViewZip->setChecked(true);
        w.SourceSpec->setEditText("methods.zip");
        QCOMPARE(w.Mode(), Mode::Test);
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(f.services.messages.texts(), QStringList{"No errors detected in zip file\r\n" + zip});
        QCOMPARE(f.status2(), Complete);
    }

    // The contents window's own reader and the engine's steps name the same entries.
    void contents_window_lists_what_the_engine_reads()
    {
        OperationFixture f;
        const QString zip = f.drive + "/src/methods.zip";
        QVERIFY(MakeMethodsZip(f, zip));
        const ZipDirectoryReading reading = ReadZipDirectory(zip, QString());
        QVERIFY2(reading.succeeded(), qPrintable(QString::number(reading.failureCode)));
        QStringList listed;
        for (const QString &item : reading.entryItems)
            listed << item.trimmed().toLower();
        zipengine::UnzipEngine engine;
        engine.Reset();
        engine.SetProperty(zipengine::UnzipEngine::ZipFile, zip);
        engine.SetProperty(zipengine::UnzipEngine::Action, zipengine::UnzipEngine::Count);
        QCOMPARE(engine.Property(zipengine::UnzipEngine::Result).toInt(), 0);
        QStringList stepped;
        for (;;) {
            engine.SetProperty(zipengine::UnzipEngine::Action, zipengine::UnzipEngine::NextEntry);
            if (engine.Property(zipengine::UnzipEngine::Result).toInt() != 0)
                break;
            stepped << engine.Property(zipengine::UnzipEngine::EntryName).toString().toLower();
        }
        QStringList expected;
        for (const auto &entry : MethodEntries)
            expected << entry.first;
        listed.sort();
        stepped.sort();
        expected.sort();
        QCOMPARE(listed, expected);
        QCOMPARE(stepped, expected);
    }
};

QTEST_MAIN(TestUnzipMethods)
#include "test_unzip_methods.moc"
