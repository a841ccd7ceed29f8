// Every key that the save step writes comes back through a load: one row per
// key of the key table, each changed in the windows or the program-wide
// record, saved, and read back after a fresh start of the program.
#include "StartedKestrow.h"

#include "kestrow/app/KeyTable.h"
#include "kestrow/app/OptionTable.h"
#include "kestrow/mainwindow/KestrowWindows.h"
#include "kestrow/mainwindow/frmAdvanced.h"
#include "kestrow/mainwindow/frmKestrow.h"
#include "kestrow/optionsets/SaveOptionSet.h"
#include "platform/FolderList.h"
#include "platform/Twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace kestrow;

namespace {

QWidget *WindowOfRow(const OptionKey &row)
{
    if (row.window == KeyWindow::Main)
        return &MainWindow();
    if (row.window == KeyWindow::Advanced)
        return &AdvancedWindow();
    return nullptr;
}

bool IsTop(const OptionKey &row) { return QLatin1String(row.control) == QLatin1String("Top"); }

// What the windows or the record show for a key, read without the program's
// own binding code.
QString Shown(const OptionKey &row)
{
    if (row.kind == KeyKind::Version)
        return App().SetValid ? QStringLiteral("32.00") : QString();
    if (row.number)
        return QString::number(App().*row.number);
    if (row.text)
        return App().*row.text;
    QWidget *window = WindowOfRow(row);
    if (!window)
        return QString();
    if (row.kind == KeyKind::Twips)
        return QString::number(qRound(IsTop(row) ? platform::WindowTopTwips(window)
                                                 : platform::WindowLeftTwips(window)));
    QWidget *control = window->findChild<QWidget *>(row.control);
    if (auto *box = qobject_cast<QCheckBox *>(control))
        return box->isChecked() ? "1" : "0";
    if (auto *combo = qobject_cast<QComboBox *>(control))
        return combo->currentText();
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        return edit->text();
    if (auto *label = qobject_cast<QLabel *>(control))
        return label->text();
    if (auto *folders = qobject_cast<platform::FolderList *>(control))
        return folders->path();
    return "(no control " + QString(row.control) + ")";
}

// Checks or unchecks a box from code. SpanDiscs opens frmSpanSelect when it
// becomes checked on the shown window; set from code it skips that, as a
// set load does.
void SetBox(QCheckBox *box, bool checked)
{
    if (box == MainWindow().SpanDiscs && box->isChecked() != checked)
        App().SkipSpanClick = true;
    box->setChecked(checked);
}

// Changes what a key binds to a value that differs from the one the program
// starts with, and gives the value the set file should then hold.
QString Change(const OptionKey &row, const QString &folder)
{
    const QLatin1String key(row.key);
    ProgramState &state = App();
    if (row.kind == KeyKind::Version)
        return "32.00";
    if (row.rule == LoadRule::WhenSpanning) {
        SetBox(MainWindow().SpanDiscs, true);  // the span keys are read only with it
        state.*row.number = 1;
        return "1";
    }
    if (row.number) {
        int value = state.*row.number == 0 ? 1 : 0;
        if (row.rule == LoadRule::Length0To50)
            value = key == QLatin1String("PasswordMaxLength") ? 7 : 3;
        state.*row.number = value;
        return QString::number(value);
    }
    if (row.text) {
        state.*row.text = key == QLatin1String("VirusScanPath") ? "/opt/scan/bin/scanner" : "/P=1 -r";
        return state.*row.text;
    }
    if (key == QLatin1String("StartVirusScan"))
        state.VirusScanPath = "/opt/scan/bin/scanner";  // the box stays checked only with a scanner
    QWidget *window = WindowOfRow(row);
    if (row.kind == KeyKind::Twips) {
        const double top = row.window == KeyWindow::Main ? 330 : 345;
        const double left = row.window == KeyWindow::Main ? 465 : 480;
        platform::MoveWindowTwips(window, left, top);
        return QString::number(IsTop(row) ? top : left);
    }
    QWidget *control = window->findChild<QWidget *>(row.control);
    if (auto *box = qobject_cast<QCheckBox *>(control)) {
        SetBox(box, !box->isChecked());
        return box->isChecked() ? "1" : "0";
    }
    if (auto *combo = qobject_cast<QComboBox *>(control)) {
        combo->setEditText("*.txt");
        return "*.txt";
    }
    if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        edit->setText("Weekly");
        return "Weekly";
    }
    if (auto *label = qobject_cast<QLabel *>(control)) {
        // A list file's name is stored in lower case; its folder keeps its case.
        const bool lower = row.writers & WrittenLowerCase;
        label->setText(lower ? "Contents.LST" : folder + "/Lists");
        return lower ? "contents.lst" : folder + "/Lists";
    }
    if (qobject_cast<platform::FolderList *>(control)) {
        const QString path = folder + (key == QLatin1String("SourcePath") ? "/Source Files" : "/Zips");
        QDir().mkpath(path);
        if (key == QLatin1String("SourcePath"))
            MainWindow().SetSourceFolder(path);
        else
            MainWindow().SetTargetFolder(path);
        return path;
    }
    return "(no control " + QString(row.control) + ")";
}

} // namespace

class TestOptionSetRoundTrip : public QObject {
    Q_OBJECT

private slots:
    void every_saved_key_survives_a_save_and_a_fresh_start_data()
    {
        QTest::addColumn<QString>("key");
        for (const OptionKey &row : OptionKeys())
            if (row.writers & WrittenBySave)
                QTest::newRow(row.key) << QString::fromLatin1(row.key);
    }
    void every_saved_key_survives_a_save_and_a_fresh_start()
    {
        QFETCH(QString, key);
        const QByteArray name = key.toLatin1();
        const OptionKey &row = *FindOptionKey(name.constData());
        // Keys the save step writes for named sets only are tried in a named set.
        const bool named = row.writers & NamedSetsOnly;
        const QStringList arguments = named ? QStringList{"/S", "trip"} : QStringList{};
        const QString setFile = named ? "trip.SET" : "KESTROW.INI";

        StartedKestrow run;
        run.start(arguments);
        const QString before = Shown(row);
        const QString expected = Change(row, run.dir.path());
        QVERIFY2(expected != before || row.kind == KeyKind::Version, qPrintable(before));
        SaveOptionSet();

        OptionTable saved;
        QVERIFY(saved.ReadSetFile(run.dir.filePath(setFile), setFile));
        QCOMPARE(saved.GetOption(key).value_or("(missing)"), expected);

        UnloadKestrowWindows();
        App() = ProgramState{};
        run.start(arguments);
        QCOMPARE(Shown(row), expected);
    }
};

QTEST_MAIN(TestOptionSetRoundTrip)
#include "test_option_set_round_trip.moc"
