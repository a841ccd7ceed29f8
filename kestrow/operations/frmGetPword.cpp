#include "kestrow/operations/frmGetPword.h"

#include "kestrow/app/MainWindowHooks.h"
#include "kestrow/app/ProgramState.h"
#include "kestrow/mainwindow/KestrowWindows.h"
#include "kestrow/mainwindow/frmAdvanced.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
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

namespace {

const QString DataText = QStringLiteral(
    "Enter the password to be used to encrypt or decrypt the zip file. The password is case-sensitive, and so "
    "'PassWord' is different from 'Password'. Only normal letters and numbers are permitted, up to a total of");

// Every change of the text, typed or pasted, goes through the character
// filter: a pasted text with a character that is not permitted is refused
// as a typed one is.
class PasswordValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        const bool forceUpper = App().PasswordUppercase == 1;
        for (QChar &c : input) {
            const QChar accepted = FilterPasswordCharacter(c, forceUpper);
            if (accepted.isNull())
                return Invalid;
            c = accepted;
        }
        return Acceptable;
    }
};

QLabel *Named(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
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

    lblPWData = Named(QStringLiteral("lblPWData"),
                      DataText + u' ' + QString::number(app.PasswordMaxLength) + QStringLiteral(" characters."), this);
    lblPassword = Named(QStringLiteral("lblPassword"), QStringLiteral("Password:"), this);
    lblPassword->setWordWrap(false);
    Password = new QLineEdit(this);
    Password->setObjectName(QStringLiteral("Password"));
    Password->setMaxLength(std::max(0, app.PasswordMaxLength));
    Password->setValidator(new PasswordValidator(Password));
    Password->installEventFilter(this);
    lblPassword->setBuddy(Password);

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("WarnPanel"));
    panel->setAutoFillBackground(true);
    QPalette red = panel->palette();
    red.setColor(QPalette::Window, QColor(0xC0, 0, 0));
    red.setColor(QPalette::WindowText, Qt::white);
    panel->setPalette(red);
    lblWarning = Named(QStringLiteral("lblWarning"),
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
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblPWData);
    layout->addLayout(entry);
    layout->addWidget(panel);
    layout->addLayout(buttons);
    setFixedWidth(420);
    setFixedHeight(sizeHint().height());

    // The password entered last, to be changed or kept.
    Password->setText(AdvancedWindow().Password->text());
    PasswordChanged(Password->text());
}

void frmGetPword::PasswordChanged(const QString &text)
{
    // An empty text is never a password, whatever the minimum says.
    cmdOK->setEnabled(text.size() >= std::max(1, App().PasswordMinLength));
}

void frmGetPword::OkPressed()
{
    if (!cmdOK->isEnabled())
        return;
    AdvancedWindow().Password->setText(Password->text());
    accept();
}

void frmGetPword::reject()
{
    frmAdvanced &advanced = AdvancedWindow();
    advanced.IncPassword->setChecked(false);
    advanced.Password->setText(QString());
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
    frmGetPword window(&AdvancedWindow());
    window.exec();
}

void InstallPasswordHooks() { Hooks().ShowPasswordWindow = ShowPasswordWindow; }

} // namespace kestrow
