#include "kestrow/operations/frmGetPword.h"

#include "kestrow/app/MainWindowHooks.h"
#include "kestrow/app/ProgramState.h"
#include "kestrow/mainwindow/OperationDisplay.h"
#include "kestrow/mainwindow/WindowParents.h"
#include "kestrow/operations/EncryptionChoice.h"
#include "platform/NamedControl.h"

#include <algorithm>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QValidator>
#include <QVBoxLayout>

namespace kestrow {

const QString PasswordCharacters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890");

QChar FilterPasswordCharacter(QChar typed, bool forceUpper)
{
    const QChar upper = typed.toUpper();
    if (!PasswordCharacters.contains(upper))
        return QChar();
    return forceUpper ? upper : typed;
}

// Every change of the text, typed or pasted, goes through the character
// filter and the length rule: a pasted text with a character that is not
// permitted is refused as a typed one is. Only what is new is filtered: the
// password kept from before is shown and kept as it is, also when the rules
// changed since it was entered.
class PasswordValidator : public QValidator {
public:
    PasswordValidator(int maximum, QObject *parent) : QValidator(parent), maximum_(maximum) {}
    // The text the box holds now, against which a change is seen.
    void SetShown(const QString &text) { shown_ = text; }
    // AES takes any printable character; the classic encryption the rules.
    void SetAes(bool aes) { aes_ = aes; }

    State validate(QString &input, int &cursor) const override
    {
        // The new characters end at the cursor: what follows it and what
        // stands before them is the text shown before.
        const qsizetype limit = std::min(input.size(), shown_.size());
        qsizetype suffix = 0;
        while (suffix < limit && suffix < input.size() - cursor
               && input[input.size() - 1 - suffix] == shown_[shown_.size() - 1 - suffix])
            ++suffix;
        qsizetype prefix = 0;
        while (prefix < limit - suffix && input[prefix] == shown_[prefix])
            ++prefix;
        const qsizetype end = input.size() - suffix;
        if (end > prefix && input.size() > (aes_ ? AesPasswordMaxLength : maximum_))
            return Invalid;
        const bool forceUpper = App().PasswordUppercase == 1;
        for (qsizetype i = prefix; i < end; ++i) {
            if (aes_) {
                if (!AesPasswordCharacter(input[i]))
                    return Invalid;
                continue;
            }
            const QChar accepted = FilterPasswordCharacter(input[i], forceUpper);
            if (accepted.isNull())
                return Invalid;
            input[i] = accepted;
        }
        return Acceptable;
    }

private:
    int maximum_;
    bool aes_ = false;
    QString shown_;
};

namespace {

const QString DataText = QStringLiteral(
    "Enter the password to be used to encrypt or decrypt the zip file. The password is case-sensitive, and so "
    "'PassWord' is different from 'Password'. Only normal letters and numbers are permitted, up to a total of");
const QString AesDataText = QStringLiteral(
    "Enter the password to be used to encrypt or decrypt the zip file. The password is case-sensitive, and so "
    "'PassWord' is different from 'Password'. Any printable character is permitted, up to a total of");

QLabel *WrappedLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = platform::Named<QLabel>(name, text, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

frmGetPword::frmGetPword(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    const ProgramState &app = App();
    setObjectName(QStringLiteral("frmGetPword"));
    setWindowTitle(QStringLiteral("Set Password"));
    setModal(true);

    lblPWData = WrappedLabel(QStringLiteral("lblPWData"), QString(), this);
    lblPassword = WrappedLabel(QStringLiteral("lblPassword"), QStringLiteral("Password:"), this);
    lblPassword->setWordWrap(false);
    Password = new QLineEdit(this);
    Password->setObjectName(QStringLiteral("Password"));
    // The kept password is not cut to a maximum lowered since; typing cannot
    // make a text longer than the maximum.
    const QString kept = App().Password;
    const int maximum = std::max(0, app.PasswordMaxLength);
    // Masked unless the user asks to see it.
    Password->setEchoMode(QLineEdit::Password);
    validator_ = new PasswordValidator(maximum, Password);
    validator_->SetShown(kept);
    Password->setValidator(validator_);
    connect(Password, &QLineEdit::textChanged, validator_, &PasswordValidator::SetShown);
    Password->installEventFilter(this);
    lblPassword->setBuddy(Password);
    ShowPassword = new QCheckBox(QStringLiteral("&Show"), this);
    ShowPassword->setObjectName(QStringLiteral("ShowPassword"));
    connect(ShowPassword, &QCheckBox::toggled, this, [this](bool shown) {
        Password->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    });

    PwClassic = new QRadioButton(ClassicEncryptionCaption, this);
    PwClassic->setObjectName(QStringLiteral("PwClassic"));
    PwAes = new QRadioButton(AesEncryptionCaption, this);
    PwAes->setObjectName(QStringLiteral("PwAes"));
    (app.PasswordAes == 1 ? PwAes : PwClassic)->setChecked(true);

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("WarnPanel"));
    panel->setAutoFillBackground(true);
    QPalette red = panel->palette();
    red.setColor(QPalette::Window, QColor(0xC0, 0, 0));
    red.setColor(QPalette::WindowText, Qt::white);
    panel->setPalette(red);
    lblWarning = WrappedLabel(
        QStringLiteral("lblWarning"),
        QStringLiteral("WARNING: Files encrypted in this way cannot be restored from the zip file without "
                       "the correct password. Check that it has been correctly entered before continuing."),
        panel);
    lblWarning->setPalette(red);
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->addWidget(lblWarning);

    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdOK->setEnabled(false);
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    connect(cmdOK, &QPushButton::clicked, this, &frmGetPword::OkPressed);
    connect(cmdCancel, &QPushButton::clicked, this, &frmGetPword::reject);
    connect(Password, &QLineEdit::textChanged, this, &frmGetPword::PasswordChanged);

    auto *entry = new QHBoxLayout;
    entry->addWidget(lblPassword);
    entry->addWidget(Password, 1);
    entry->addWidget(ShowPassword);
    auto *encryption = new QVBoxLayout;
    encryption->setSpacing(2);
    encryption->addWidget(PwClassic);
    encryption->addWidget(PwAes);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblPWData);
    layout->addLayout(entry);
    layout->addLayout(encryption);
    layout->addWidget(panel);
    layout->addLayout(buttons);
    setFixedWidth(420);

    // The password entered last, to be changed or kept.
    Password->setText(kept);
    EncryptionChanged(false);
    connect(PwAes, &QRadioButton::toggled, this, [this] { EncryptionChanged(true); });
    setFixedHeight(sizeHint().height());
}

void frmGetPword::EncryptionChanged(bool switched)
{
    const bool aes = PwAes->isChecked();
    const ProgramState &app = App();
    const int maximum = aes ? AesPasswordMaxLength : std::max(0, app.PasswordMaxLength);
    lblPWData->setText((aes ? AesDataText : DataText) + u' ' + QString::number(maximum) + QStringLiteral(" characters."));
    validator_->SetAes(aes);
    // Switched back to the classic encryption, a password it cannot take
    // goes: the user types one that the rules allow. (The password kept from
    // before stays as it is when the window opens.)
    if (!aes && switched) {
        const QString text = Password->text();
        const bool fits = std::all_of(text.begin(), text.end(), [](QChar c) {
            return !FilterPasswordCharacter(c, false).isNull();
        });
        if (!fits || text.size() > maximum)
            Password->clear();
    }
    Password->setMaxLength(std::max<int>(maximum, int(Password->text().size())));
    PasswordChanged(Password->text());
}

void frmGetPword::PasswordChanged(const QString &text)
{
    // An empty text is never a password, whatever the minimum says; the
    // minimum is a rule of the classic encryption.
    const int minimum = PwAes->isChecked() ? 1 : std::max(1, App().PasswordMinLength);
    cmdOK->setEnabled(text.size() >= minimum);
}

void frmGetPword::OkPressed()
{
    if (!cmdOK->isEnabled())
        return;
    App().Password = Password->text();
    App().PasswordAes = PwAes->isChecked() ? 1 : 0;
    accept();
}

void frmGetPword::reject()
{
    TurnEncryptionOff();
    App().Password.clear();
    Password->clear();
    QDialog::reject();
}

bool frmGetPword::eventFilter(QObject *watched, QEvent *event)
{
    // Focus on the text box selects its whole text (after the focus change
    // has placed the cursor).
    if (watched == Password && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, Password, &QLineEdit::selectAll);
    return QDialog::eventFilter(watched, event);
}

void frmGetPword::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (const QScreen *screen = this->screen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    Password->setFocus();
    Password->selectAll();
}

void ShowPasswordWindow()
{
    frmGetPword window(&AdvancedWindowWidget());
    window.exec();
}

void InstallPasswordHooks() { Hooks().ShowPasswordWindow = ShowPasswordWindow; }

} // namespace kestrow
