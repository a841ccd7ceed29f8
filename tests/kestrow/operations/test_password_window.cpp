// The password window and the password rules through the real windows: the
// key filter, the lengths, OK and Cancel, and an encrypted zip file made with
// the password typed there, opened by Info-ZIP and 7-Zip.
#include "OperationFixture.h"
#include "FixtureFiles.h"

#include "kestrow/operations/frmGetPword.h"
#include "kestrow/optionsets/SaveOptionSet.h"

#include <QRadioButton>

using namespace kestrow;

namespace {

// A radio button takes a click on its indicator or its caption, not on the
// rest of its row.
void ClickRadio(QAbstractButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// Types each character as a key press with its text (also characters that
// have no key code of their own).
void Type(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// Answers the next frmGetPword: types `typed`, records what it shows, then
// presses OK or Cancel.
struct PasswordSeen {
    bool shown = false;
    QString label, text, selected, typedResult;
};
std::shared_ptr<PasswordSeen> AnswerPassword(const QString &typed, bool ok, bool aes = false)
{
    auto seen = std::make_shared<PasswordSeen>();
    auto *timer = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        auto *window = qobject_cast<frmGetPword *>(QApplication::activeModalWidget());
        if (!window) {
            if (clock->elapsed() > 5000)
                timer->deleteLater();
            return;
        }
        timer->deleteLater();
        seen->shown = true;
        seen->label = window->lblPWData->text();
        seen->text = window->Password->text();
        seen->selected = window->Password->selectedText();
        if (aes)
            ClickRadio(window->PwAes);
        if (!typed.isEmpty()) {
            window->Password->clear();
            QTest::keyClicks(window->Password, typed);
        }
        seen->typedResult = window->Password->text();
        QTest::mouseClick(ok ? window->cmdOK : window->cmdCancel, Qt::LeftButton);
    });
    timer->start(10);
    return seen;
}

} // namespace

class TestPasswordWindow : public QObject {
    Q_OBJECT
private slots:
    void keys_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("uppercase");
        QTest::addColumn<QString>("shown");
        QTest::newRow("lower case kept") << "a" << 0 << "a";
        QTest::newRow("upper case forced") << "a" << 1 << "A";
        QTest::newRow("mixed, forced") << "Pass9word" << 1 << "PASS9WORD";
        QTest::newRow("mixed, kept") << "Pass9word" << 0 << "Pass9word";
        QTest::newRow("dash and blank dropped") << "a- b" << 0 << "ab";
        QTest::newRow("letters beyond A-Z dropped") << "\u00e9x\u00df" << 0 << "x";
        QTest::newRow("cut at the maximum") << "ABCDEFGHIJKL" << 0 << "ABCDEFGHIJ";
    }
    void keys()
    {
        QFETCH(QString, typed);
        QFETCH(int, uppercase);
        QFETCH(QString, shown);
        OperationFixture f;
        f.openWithDriver();
        App().PasswordUppercase = uppercase;
        frmGetPword window;
        window.show();
        Type(window.Password, typed);
        QCOMPARE(window.Password->text(), shown);
        // Pasted text passes the same filter: a text with a refused character is refused whole.
        window.Password->clear();
        window.Password->insert("ab-c");
        QCOMPARE(window.Password->text(), QString());
        window.Password->insert("ab1");
        QCOMPARE(window.Password->text(), uppercase ? QString("AB1") : QString("ab1"));
    }

    // Rules changed after the password was entered: it is shown and kept as it
    // is; what is typed now follows the new rules.
    void the_kept_password_is_shown_as_it_is()
    {
        OperationFixture f;
        f.openWithDriver();
        App().Password = "Secret12";
        App().PasswordMaxLength = 6;
        App().PasswordUppercase = 1;
        {
            frmGetPword window;
            window.show();
            QCOMPARE(window.Password->text(), QString("Secret12"));
            QCOMPARE(window.Password->selectedText(), QString("Secret12"));
            QVERIFY(window.cmdOK->isEnabled());
            window.cmdOK->click();
            QCOMPARE(App().Password, QString("Secret12"));
        }
        frmGetPword window;
        window.show();
        window.Password->end(false);
        Type(window.Password, "x");  // no longer than the maximum by typing
        QCOMPARE(window.Password->text(), QString("Secret12"));
        QTest::keyClick(window.Password, Qt::Key_Backspace);
        QCOMPARE(window.Password->text(), QString("Secret1"));
        window.Password->home(false);
        window.Password->cursorForward(false, 1);
        QTest::keyClick(window.Password, Qt::Key_Delete);
        QCOMPARE(window.Password->text(), QString("Scret1"));
        window.Password->selectAll();
        Type(window.Password, "ab1cdefg");
        QCOMPARE(window.Password->text(), QString("AB1CDE"));
    }

    void ok_waits_for_the_minimum_length()
    {
        OperationFixture f;
        f.openWithDriver();
        App().PasswordMinLength = 4;
        frmGetPword window;
        window.show();
        QVERIFY(!window.cmdOK->isEnabled());
        for (const QChar c : QString("abc")) {
            QTest::keyClick(window.Password, c.toLatin1());
            QVERIFY(!window.cmdOK->isEnabled());
        }
        QTest::keyClick(window.Password, 'd');
        QVERIFY(window.cmdOK->isEnabled());
        QTest::keyClick(window.Password, Qt::Key_Backspace);
        QVERIFY(!window.cmdOK->isEnabled());
    }

    // Even a minimum of 0 does not make an empty text a password.
    void empty_text_is_never_a_password()
    {
        OperationFixture f;
        f.openWithDriver();
        App().PasswordMinLength = 0;
        frmGetPword window;
        window.show();
        QVERIFY(!window.cmdOK->isEnabled());
        QTest::keyClick(window.Password, 'x');
        QVERIFY(window.cmdOK->isEnabled());
    }

    void label_names_the_maximum_length_data()
    {
        QTest::addColumn<int>("maximum");
        QTest::newRow("default rules") << 10;
        QTest::newRow("fifty") << 50;
    }
    void label_names_the_maximum_length()
    {
        QFETCH(int, maximum);
        OperationFixture f;
        f.openWithDriver();
        App().PasswordMaxLength = maximum;
        frmGetPword window;
        QCOMPARE(window.windowTitle(), QString("Set Password"));
        QVERIFY2(window.lblPWData->text().startsWith("Enter the password to be used to encrypt or decrypt the zip file."),
                 qPrintable(window.lblPWData->text()));
        QVERIFY(window.lblPWData->text().endsWith(QString("up to a total of %1 characters.").arg(maximum)));
        QCOMPARE(window.Password->maxLength(), maximum);
    }

    // Checking the box opens the window; OK keeps the password, Cancel
    // unchecks the box and empties it; the window shows the last password selected.
    void checking_the_box_opens_the_window()
    {
        OperationFixture f;
        frmKestrow &w = f.openWithDriver();
        InstallPasswordHooks();
        w.Advanced->setChecked(true);
        frmAdvanced &adv = AdvancedWindow();

        auto seen = AnswerPassword("Secret7", true);
        adv.IncPassword->setChecked(true);
        QVERIFY(seen->shown);
        QCOMPARE(seen->text, QString());
        QVERIFY(adv.IncPassword->isChecked());
        QCOMPARE(App().Password, QString("Secret7"));

        adv.IncPassword->setChecked(false);
        seen = AnswerPassword(QString(), true);
        adv.IncPassword->setChecked(true);
        QVERIFY(seen->shown);
        QCOMPARE(seen->text, QString("Secret7"));
        QCOMPARE(seen->selected, QString("Secret7"));
        QCOMPARE(App().Password, QString("Secret7"));

        adv.IncPassword->setChecked(false);
        seen = AnswerPassword("Other1", false);
        adv.IncPassword->setChecked(true);
        QVERIFY(seen->shown);
        QVERIFY(!adv.IncPassword->isChecked());
        QCOMPARE(App().Password, QString());
    }

    // With AES-256 chosen any printable character goes in, and the rules of
    // the classic encryption (upper case, lengths) do not apply; back to the
    // classic one, a password it cannot take is cleared.
    void aes_takes_any_printable_character()
    {
        OperationFixture f;
        f.openWithDriver();
        App().PasswordUppercase = 1;
        App().PasswordMinLength = 12;
        App().PasswordMaxLength = 6;
        frmGetPword window;
        window.show();
        QVERIFY(window.PwClassic->isChecked());
        QVERIFY(!window.PwAes->isChecked());
        QCOMPARE(window.PwAes->text(), QString("AES-25&6 (strong; not read by older unzip programs)"));
        ClickRadio(window.PwAes);
        QVERIFY(window.PwAes->isChecked());
        QVERIFY(window.lblPWData->text().endsWith("Any printable character is permitted, up to a total of 128 characters."));
        const QString strong = QString::fromUtf8("p@ss w\xc3\xb6rd-{42}!\"'\\");
        Type(window.Password, strong + "\t\x01");  // tab and control characters are not printable
        QCOMPARE(window.Password->text(), strong);
        QVERIFY(window.cmdOK->isEnabled());  // the classic minimum of 12 is not asked
        window.Password->selectAll();
        Type(window.Password, "x");
        QVERIFY(window.cmdOK->isEnabled());
        Type(window.Password, "-y");
        ClickRadio(window.PwClassic);
        QCOMPARE(window.Password->text(), QString());
        QVERIFY(!window.cmdOK->isEnabled());
        QVERIFY(window.lblPWData->text().endsWith("up to a total of 6 characters."));
        Type(window.Password, "ab-c");
        QCOMPARE(window.Password->text(), QString("ABC"));
        // OK keeps the choice in the program's settings.
        ClickRadio(window.PwAes);
        QCOMPARE(window.Password->text(), QString("ABC"));
        window.Password->setText("ok-ok-ok-ok-ok");
        window.cmdOK->click();
        QCOMPARE(App().PasswordAes, 1);
        QCOMPARE(App().Password, QString("ok-ok-ok-ok-ok"));
        frmGetPword again;
        QVERIFY(again.PwAes->isChecked());
    }

    // The box masks the password unless "Show" is checked.
    void password_is_masked_unless_shown()
    {
        OperationFixture f;
        f.openWithDriver();
        frmGetPword window;
        window.show();
        QCOMPARE(window.ShowPassword->text(), QString("&Show"));
        QVERIFY(!window.ShowPassword->isChecked());
        QCOMPARE(window.Password->echoMode(), QLineEdit::Password);
        QTest::mouseClick(window.ShowPassword, Qt::LeftButton);
        QCOMPARE(window.Password->echoMode(), QLineEdit::Normal);
        QTest::mouseClick(window.ShowPassword, Qt::LeftButton);
        QCOMPARE(window.Password->echoMode(), QLineEdit::Password);
    }

    // AES-256 chosen in the window: the zip opens in 7-Zip with the password
    // and not without it; older unzip programs cannot read it; the set file
    // keeps the choice, never the password.
    void aes_zip_from_the_window_opens_in_7zip()
    {
        const QString sevenZip = QStandardPaths::findExecutable("7zz");
        if (sevenZip.isEmpty() || !OperationFixture::haveTools())
            QSKIP("7zz, python3 and Info-ZIP unzip are needed to check the archive");
        OperationFixture f;
        f.touch("src/report.txt", "quarterly figures");
        frmKestrow &w = f.openWithDriver();
        InstallPasswordHooks();
        w.SourceSpec->setEditText("report.txt");
        w.ZipFile->setText("strong");
        w.Advanced->setChecked(true);
        const QString password = "Fig 42-x!";
        const auto seen = AnswerPassword(password, true, true);
        AdvancedWindow().IncPassword->setChecked(true);
        QVERIFY(seen->shown);
        QCOMPARE(seen->typedResult, password);
        f.services.messages.answers = {platform::MessageAnswer::OK};
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(f.status2(), QString("Operation complete - no errors"));

        const QString zip = f.target("Strong.zip");
        const auto sevenTests = [&](const QStringList &passwordArgument) {
            QProcess p;
            p.start(sevenZip, QStringList{"t"} + passwordArgument + QStringList{zip});
            p.closeWriteChannel();  // no password typed at a prompt
            if (!p.waitForFinished(30000))
                return -1;
            return p.exitCode();
        };
        QCOMPARE(sevenTests({"-p" + password}), 0);
        QVERIFY(sevenTests({}) != 0);
        QVERIFY(sevenTests({"-pFig 42-X!"}) != 0);
        // The entry is AES-encrypted (method 99), not the classic encryption.
        QProcess python;
        python.start(QStandardPaths::findExecutable("python3"),
                     {"-c", "import sys, zipfile\nprint(zipfile.ZipFile(sys.argv[1]).infolist()[0].compress_type)", zip});
        QVERIFY(python.waitForFinished(30000));
        QCOMPARE(python.readAllStandardOutput().trimmed(), QByteArray("99"));

        QCOMPARE(App().PasswordAes, 1);
        SaveOptionSet();
        const QByteArray set = testsupport::ReadFile(App().SetFilePath);
        QVERIFY2(set.contains("PasswordAes=1"), set.constData());
        QVERIFY(!set.contains("Fig 42"));
    }

    // The password typed in the window encrypts a zip file that Info-ZIP and
    // 7-Zip open with it; the confirmation and the status bars never show it.
    void password_from_the_window_encrypts_a_zip()
    {
        if (!OperationFixture::haveTools())
            QSKIP("python3 and Info-ZIP unzip are needed to check the archive");
        OperationFixture f;
        f.touch("src/report.txt", "quarterly figures");
        frmKestrow &w = f.openWithDriver();
        InstallPasswordHooks();
        w.SourceSpec->setEditText("report.txt");
        w.ZipFile->setText("locked");
        w.Advanced->setChecked(true);
        const auto seen = AnswerPassword("Fig42x", true);
        AdvancedWindow().IncPassword->setChecked(true);
        QVERIFY(seen->shown);
        f.services.messages.answers = {platform::MessageAnswer::OK};
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(f.services.messages.texts(),
                 QStringList{"WARNING: Zip file will be encrypted\r\nwith the password:  ******"});
        QCOMPARE(f.status2(), QString("Operation complete - no errors"));
        for (const QString &text : {w.DZStat1->statusText(), w.DZStat2->statusText()})
            QVERIFY2(!text.contains("Fig42x", Qt::CaseInsensitive), qPrintable(text));

        const QString zip = f.target("Locked.zip");  // a new zip file's name gets an upper-case first letter
        QVERIFY(OperationFixture::infoZipTests(zip, "Fig42x"));
        QVERIFY(!OperationFixture::infoZipTests(zip, "fig42x"));
        const QString sevenZip = QStandardPaths::findExecutable("7zz");
        if (!sevenZip.isEmpty()) {
            QProcess p;
            p.start(sevenZip, {"t", "-pFig42x", zip});
            QVERIFY(p.waitForFinished(30000));
            QCOMPARE(p.exitCode(), 0);
        }
        // After the operation the box is unchecked.
        QVERIFY(!AdvancedWindow().IncPassword->isChecked());
    }
};

QTEST_MAIN(TestPasswordWindow)
#include "test_password_window.moc"
