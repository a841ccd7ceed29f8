// Requests in, engine properties out: the settings the operation branches
// give the engines, without a window.
#include "kestrow/app/OperationRequest.h"
#include "zipengine/UnzipEngine.h"
#include "zipengine/ZipEngine.h"

#include <QtTest>

using namespace kestrow;
using zipengine::UnzipEngine;
using zipengine::ZipEngine;

// QTest keeps the values of its data columns by meta type, so both request types are declared
// here, outside any namespace, before addColumn and QFETCH use them.
Q_DECLARE_METATYPE(kestrow::ZipRequest)
Q_DECLARE_METATYPE(kestrow::UnzipRequest)

namespace {

using Settings = QList<PropertySetting>;

// Renders settings as number=value pairs in list order, so a failed comparison shows readable text
// instead of only saying that two lists differ.
QString Show(const Settings &settings)
{
    QStringList shown;
    for (const PropertySetting &setting : settings)
        shown << QString::number(setting.number) + u'=' + setting.value.toString();
    return shown.join(u' ');
}

// The basic add request that most zip rows start from; each row then changes only the fields it is
// about. The folder name holds a blank, so the item list carries it in quotes, while itemPaths
// holds the same path as plain bytes without them.
ZipRequest NewZip()
{
    ZipRequest request;
    request.zipPath = QStringLiteral("/home/ann/Backup.zip");
    request.itemList = QStringLiteral("\"/home/ann/My Data/*.*\"");
    request.itemPaths = {QByteArrayLiteral("/home/ann/My Data/*.*")};
    return request;
}

// Every setting an engine of each kind accepts: the request never asks for a
// property the engine would refuse.
template <typename Engine>
void EngineTakes(const Settings &settings)
{
    // A fresh engine takes the settings in the order given. QVERIFY2 returns from this function
    // only, so a refusal marks the test as failed but the calling slot goes on; it is therefore
    // called last there.
    Engine engine;
    for (const PropertySetting &setting : settings)
        QVERIFY2(engine.SetProperty(setting.number, setting.value), qPrintable(Show({setting})));
}

} // namespace

// Each row pairs a request with the exact list of settings expected from it. The order of the list
// counts too, so a setting that is added, dropped or moved fails the row.
class TestOperationRequest : public QObject {
    Q_OBJECT
private slots:
    void zip_request_gives_the_zip_engine_settings_data()
    {
        QTest::addColumn<ZipRequest>("request");
        QTest::addColumn<Settings>("expected");
        // The three settings a plain add produces. Later rows append to this list or pick its
        // entries by index: target[1] is the zip file and target[2] the item list, so their order
        // here must stay.
        const Settings target{{ZipEngine::VerifyWrites, 1},
                              {ZipEngine::ZipFile, QStringLiteral("/home/ann/Backup.zip")},
                              {ZipEngine::ItemList, QStringLiteral("\"/home/ann/My Data/*.*\"")}};
        QTest::newRow("plain add") << NewZip() << target;

        // This list is written out instead of extending target, because the temporary folder
        // settings come before VerifyWrites, whose value changes from 1 to 2, and CheckFirst comes
        // before the zip file.
        ZipRequest temp = NewZip();
        temp.tempFolder = QStringLiteral("/var/tmp/");
        temp.verify = 2;
        temp.checkFirst = true;
        QTest::newRow("work file in the temporary folder, verify every write, check first")
            << temp
            << Settings{{ZipEngine::UseTempFolder, true}, {ZipEngine::TempFolder, QStringLiteral("/var/tmp/")},
                        {ZipEngine::VerifyWrites, 2}, {ZipEngine::CheckFirst, true}, target[1], target[2]};

        // Keeping folder names is expressed in the negative: both strip settings are sent as
        // false. The relative and short name choices are not settings of their own but are added
        // into the single NameOptions number.
        ZipRequest folders = NewZip();
        folders.subFolders = folders.keepFolderNames = folders.relativeNames = folders.shortNames = true;
        QTest::newRow("sub-folders with relative short names")
            << folders
            << target + Settings{{ZipEngine::SubFolders, true}, {ZipEngine::StripFoldersToo, false},
                                 {ZipEngine::StripFolders, false},
                                 {ZipEngine::NameOptions, 2 + ZipEngine::RelativeNames + ZipEngine::ShortNames}};

        // The double quote inside the password must arrive unchanged, neither escaped nor removed.
        // Encrypt, the password and UseAes follow the other options in that order.
        ZipRequest advanced = NewZip();
        advanced.hiddenSystem = advanced.storeLinks = advanced.moveFiles = true;
        advanced.level = 9;
        advanced.encrypt = advanced.aes = true;
        advanced.password = QStringLiteral("quo\"te pass");
        QTest::newRow("advanced options and AES password")
            << advanced
            << target + Settings{{ZipEngine::HiddenSystem, true}, {ZipEngine::CompressionLevel, 9},
                                 {ZipEngine::StoreLinks, true}, {ZipEngine::MoveFiles, true},
                                 {ZipEngine::Encrypt, true}, {ZipEngine::Password, QStringLiteral("quo\"te pass")},
                                 {ZipEngine::UseAes, true}};

        // A password typed but the encryption box off encrypts nothing.
        ZipRequest unused = NewZip();
        unused.password = QStringLiteral("secret");
        QTest::newRow("password without encryption") << unused << target;

        ZipRequest changed = NewZip();
        // The moment is given in UTC, so the expected text does not depend on the time zone of the
        // machine: 21 December 2026, 9:30 becomes 2026-12-21T09:30:00.000Z, milliseconds included.
        changed.changedSince = QDateTime(QDate(2026, 12, 21), QTime(9, 30), Qt::UTC);
        QTest::newRow("changed files of the folder")
            << changed << target + Settings{{ZipEngine::ChangedSince, QStringLiteral("2026-12-21T09:30:00.000Z")}};
        // Differs from the row before in its source alone, which is enough to leave ChangedSince
        // out.
        ZipRequest chosen = changed;
        chosen.source = Source::FileSelector;
        QTest::newRow("chosen files ignore the changed-files moment") << chosen << target;

        // Built from an empty request instead of NewZip(), because the items to delete are entries
        // of the archive, not files on disk. Of the options set below only keepFolderNames reaches
        // the engine, as the two strip settings.
        ZipRequest remove;
        remove.mode = OperationMode::Delete;
        remove.zipPath = QStringLiteral("/home/ann/Backup.zip");
        remove.itemList = QStringLiteral("\"a b.txt\"");
        remove.keepFolderNames = true;
        remove.subFolders = remove.moveFiles = remove.encrypt = true;  // no meaning for a delete
        remove.password = QStringLiteral("x");
        QTest::newRow("delete with folder names")
            << remove
            << Settings{{ZipEngine::VerifyWrites, 1}, target[1], {ZipEngine::ItemList, QStringLiteral("\"a b.txt\"")},
                        {ZipEngine::StripFoldersToo, false}, {ZipEngine::StripFolders, false}};
    }

    void zip_request_gives_the_zip_engine_settings()
    {
        QFETCH(ZipRequest, request);
        QFETCH(Settings, expected);
        const Settings settings = ZipEngineSettings(request);
        // The texts are compared first because their failure message shows both lists; the second
        // check then compares the settings themselves, and the last one offers them to a real
        // engine.
        QCOMPARE(Show(settings), Show(expected));
        QVERIFY(settings == expected);
        EngineTakes<ZipEngine>(settings);
    }

    void unzip_request_gives_the_unzip_engine_settings_data()
    {
        QTest::addColumn<UnzipRequest>("request");
        QTest::addColumn<Settings>("expected");
        UnzipRequest extract;
        extract.zipPath = QStringLiteral("/home/ann/Backup.zip");
        extract.entries = QStringLiteral("*.*");
        extract.destination = QStringLiteral("/home/ann/out/");
        // The two settings shared by all three rows. The destination is not among them, because
        // the test row sends a different one.
        const Settings base{{UnzipEngine::ZipFile, QStringLiteral("/home/ann/Backup.zip")},
                            {UnzipEngine::Entries, QStringLiteral("*.*")}};
        QTest::newRow("extract") << extract
                                 << base + Settings{{UnzipEngine::Destination, QStringLiteral("/home/ann/out/")}};

        UnzipRequest all = extract;
        // The request sets no field named after Quiet, yet the setting is expected: it follows
        // from the options switched on here, as the plain extract above does not get it.
        all.restoreFolders = all.newerOnly = all.freshen = all.overwrite = all.decrypt = all.checkFirst = true;
        all.password = QStringLiteral("Pass1234");
        QTest::newRow("extract with every option")
            << all
            << base + Settings{{UnzipEngine::Destination, QStringLiteral("/home/ann/out/")},
                               {UnzipEngine::DropFolders, false}, {UnzipEngine::DropFoldersToo, false},
                               {UnzipEngine::NewerOnly, true}, {UnzipEngine::Freshen, true},
                               {UnzipEngine::Overwrite, true}, {UnzipEngine::Quiet, true},
                               {UnzipEngine::CheckFirst, true},
                               {UnzipEngine::Decrypt, true}, {UnzipEngine::Password, QStringLiteral("Pass1234")}};

        // Copied from the request with every option on, so the row proves what a test leaves out:
        // folders, overwriting, newer-only, freshen and the check beforehand. The destination
        // becomes / although the request still names /home/ann/out/.
        UnzipRequest test = all;
        test.action = UnzipAction::Test;
        QTest::newRow("test: only the password counts")
            << test
            << base + Settings{{UnzipEngine::TestOnly, true}, {UnzipEngine::Destination, QStringLiteral("/")},
                               {UnzipEngine::Decrypt, true}, {UnzipEngine::Password, QStringLiteral("Pass1234")}};
    }

    void unzip_request_gives_the_unzip_engine_settings()
    {
        QFETCH(UnzipRequest, request);
        QFETCH(Settings, expected);
        const Settings settings = UnzipEngineSettings(request);
        // Checked in the same three steps as the zip settings: readable text, exact list, then a
        // real engine.
        QCOMPARE(Show(settings), Show(expected));
        QVERIFY(settings == expected);
        EngineTakes<UnzipEngine>(settings);
    }
};

// No window is created, so an application object without a GUI is enough and the test runs without
// a display.
QTEST_GUILESS_MAIN(TestOperationRequest)
#include "test_operation_request.moc"
