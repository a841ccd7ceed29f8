#pragma once
// "Set Password": the password for encrypting and decrypting zip files,
// opened when "Pass&word  Encryption Active" is checked. With the classic zip
// encryption: letters and digits only (upper case when the rule forces it),
// between the minimum and maximum length of the password rules; with AES-256
// any printable character. The box masks its text unless "Show" is checked.
// OK leaves the password in the Advanced window's hidden label Password and
// the encryption chosen in the program's settings; Cancel unchecks the box
// and empties it.
#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kestrow {

class PasswordValidator;

// The characters a password may hold, after conversion to upper case.
extern const QString PasswordCharacters;

// The character entered for a typed one: the typed character (in upper case
// when forceUpper), or a null QChar when it is not permitted.
QChar FilterPasswordCharacter(QChar typed, bool forceUpper);

class frmGetPword : public QDialog {
    Q_OBJECT
public:
    explicit frmGetPword(QWidget *parent = nullptr);

    QLabel *lblPWData;
    QLabel *lblPassword;
    QLineEdit *Password;
    QCheckBox *ShowPassword;
    QRadioButton *PwClassic;
    QRadioButton *PwAes;
    QLabel *lblWarning;
    QPushButton *cmdOK;
    QPushButton *cmdCancel;

    // Cancel, Escape and the window manager's close.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void PasswordChanged(const QString &text);
    void EncryptionChanged(bool switched);
    PasswordValidator *validator_ = nullptr;
    void OkPressed();
};

// Shows frmGetPword modally over the Advanced window.
void ShowPasswordWindow();

// Installs ShowPasswordWindow behind the Advanced window's password hook.
void InstallPasswordHooks();

} // namespace kestrow
