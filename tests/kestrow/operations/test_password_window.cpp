// The password window and the password rules through the real windows: the
// key filter, the lengths, OK and Cancel, and an encrypted zip file made with
// the password typed there, opened by Info-ZIP and 7-Zip.
#include "OperationFixture.h"

#include "kestrow/operations/frmGetPword.h"

using namespace kestrow;

namespace {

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
std::shared_ptr<PasswordSeen> AnswerPassword(const QString &typed, bool ok)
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
        AdvancedWindow().Password->setText("Secret12");
        App().PasswordMaxLength = 6;
        App().PasswordUppercase = 1;
        {
            frmGetPword window;
            window.show();
            QCOMPARE(window.Password->text(), QString("Secret12"));
            QCOMPARE(window.Password->selectedText(), QString("Secret12"));
            QVERIFY(window.cmdOK->isEnabled());
            window.cmdOK->click();
            QCOMPARE(AdvancedWindow().Password->text(), QString("Secret12"));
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
        QCOMPARE(adv.Password->text(), QString("Secret7"));

        adv.IncPassword->setChecked(false);
        seen = AnswerPassword(QString(), true);
        adv.IncPassword->setChecked(true);
        QVERIFY(seen->shown);
        QCOMPARE(seen->text, QString("Secret7"));
        QCOMPARE(seen->selected, QString("Secret7"));
        QCOMPARE(adv.Password->text(), QString("Secret7"));

        adv.IncPassword->setChecked(false);
        seen = AnswerPassword("Other1", false);
        adv.IncPassword->setChecked(true);
        QVERIFY(seen->shown);
        QVERIFY(!adv.IncPassword->isChecked());
        QCOMPARE(adv.Password->text(), QString());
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
