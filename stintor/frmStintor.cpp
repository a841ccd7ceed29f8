/*
 * Shows the access restrictions as check boxes and guards them with the administrator password.
 * The constructor builds the widgets, reads the file into file_ and settles whether the panel
 * starts locked; Unlock opens it by checking the typed password against the stored record. Save
 * validates the new password fields, builds a changed copy of file_, writes it and adopts it only
 * once written. Two pieces of state steer this: unlocked_ decides whether Save may act, and
 * file_.passwordRecord decides whether a password is still to be chosen.
 */
#include "stintor/frmStintor.h"

#include "common/CommandPath.h"
#include "platform/InstalledLayout.h"
#include "platform/MessageService.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <unistd.h>

namespace stintor {

namespace {
const QString Title = QStringLiteral("Kestrow Access Control Panel");
constexpr int MinimumPasswordLength = 6;

void Refuse(const QString &text)
{
    platform::ShowMessage(platform::MessageIcon::Exclamation, Title, text);
}
} // namespace

// installed_ only shapes the message after a failed save; the place of the file comes from folder_
// alone. Both are set before the body runs, which the first label needs, since its text calls
// AccessFilePath.
frmStintor::frmStintor(const QString &programFolder, const QString &systemAccessFolder, QWidget *parent)
    : QWidget(parent), folder_(kestrow::AccessFolderFor(programFolder, systemAccessFolder)),
      installed_(platform::IsInstalledProgramFolder(programFolder))
{
    setObjectName(QStringLiteral("frmStintor"));
    setWindowTitle(Title);
    auto *layout = new QVBoxLayout(this);
    auto *where = new QLabel(QStringLiteral("Restrictions for Kestrow in ") +
                                 QDir::toNativeSeparators(common::WithoutTrailingSeparator(programFolder)) +
                                 QStringLiteral(", kept in ") + AccessFilePath(),
                             this);
    where->setObjectName(QStringLiteral("lblAccessFile"));
    where->setWordWrap(true);
    layout->addWidget(where);
    auto *box = new QGroupBox(QStringLiteral("Restrictions"), this);
    auto *boxes = new QVBoxLayout(box);
    for (int i = 0; i < 7; ++i) {
        chkRestriction[i] = new QCheckBox(QString::fromUtf8(Restrictions[i].text), box);
        // The object name carries the restriction's bit value, not the loop index.
        chkRestriction[i]->setObjectName(QStringLiteral("chkRestriction(%1)").arg(int(Restrictions[i].bit)));
        boxes->addWidget(chkRestriction[i]);
    }
    layout->addWidget(box);

    auto *grid = new QGridLayout;
    lblPassword = new QLabel(QStringLiteral("Administrator &password:"), this);
    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setEchoMode(QLineEdit::Password);
    lblPassword->setBuddy(txtPassword);
    cmdUnlock = new QPushButton(QStringLiteral("&Unlock"), this);
    cmdUnlock->setObjectName(QStringLiteral("cmdUnlock"));
    lblNewPassword = new QLabel(QStringLiteral("&New password (twice):"), this);
    txtNewPassword = new QLineEdit(this);
    txtNewPassword->setObjectName(QStringLiteral("txtNewPassword"));
    txtNewPassword->setEchoMode(QLineEdit::Password);
    lblNewPassword->setBuddy(txtNewPassword);
    txtConfirm = new QLineEdit(this);
    txtConfirm->setObjectName(QStringLiteral("txtConfirm"));
    txtConfirm->setAccessibleName(QStringLiteral("Confirm new password"));
    txtConfirm->setEchoMode(QLineEdit::Password);
    grid->addWidget(lblPassword, 0, 0);
    grid->addWidget(txtPassword, 0, 1);
    grid->addWidget(cmdUnlock, 0, 2);
    grid->addWidget(lblNewPassword, 1, 0);
    grid->addWidget(txtNewPassword, 1, 1);
    grid->addWidget(txtConfirm, 2, 1);
    layout->addLayout(grid);

    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setWordWrap(true);
    layout->addWidget(lblStatus);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    cmdSave = new QPushButton(QStringLiteral("&Save"), this);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    cmdClose = new QPushButton(QStringLiteral("&Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdClose);
    layout->addLayout(buttons);

    connect(cmdUnlock, &QPushButton::clicked, this, &frmStintor::Unlock);
    connect(txtPassword, &QLineEdit::returnPressed, this, &frmStintor::Unlock);
    connect(cmdSave, &QPushButton::clicked, this, &frmStintor::Save);
    connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);

    // When reading fails, unlocked_ keeps its initial false, so Save returns at once and nothing
    // is written over a file whose contents are not known.
    if (!kestrow::ReadAccessFile(folder_, file_)) {
        lblStatus->setText(AccessFilePath() + QStringLiteral(" cannot be read."));
        SetLocked(true);
        cmdUnlock->setEnabled(false);
        return;
    }
    // A second line of another making is no password: the first save sets one.
    if (!IsPasswordRecord(file_.passwordRecord))
        file_.passwordRecord.clear();
    // Filled in before the lock is decided, so a locked panel still shows the current
    // restrictions, greyed out.
    for (int i = 0; i < 7; ++i)
        chkRestriction[i]->setChecked(file_.restrictions & Restrictions[i].bit);
    if (file_.passwordRecord.isEmpty()) {
        // No administrator yet: whoever may write the program folder sets one now.
        unlocked_ = true;
        SetLocked(false);
        lblStatus->setText(QStringLiteral("No administrator password is set. Choose one (at least %1 characters) "
                                          "before saving.").arg(MinimumPasswordLength));
    } else {
        SetLocked(true);
        lblStatus->setText(QStringLiteral("Enter the administrator password to change the restrictions."));
    }
}

QString frmStintor::AccessFilePath() const
{
    return QDir::toNativeSeparators(QDir(folder_).filePath(kestrow::AccessFileName));
}

// Reads file_.passwordRecord, so file_ must be up to date before the call. It changes only the
// widgets; unlocked_ is set separately by the callers.
void frmStintor::SetLocked(bool locked)
{
    for (QCheckBox *box : chkRestriction)
        box->setEnabled(!locked);
    txtNewPassword->setEnabled(!locked);
    txtConfirm->setEnabled(!locked);
    cmdSave->setEnabled(!locked);
    // The password row appears only when there is something to unlock: it stays hidden once
    // unlocked, and also when no password record exists to check against.
    const bool showUnlock = locked && !file_.passwordRecord.isEmpty();
    lblPassword->setVisible(showUnlock);
    txtPassword->setVisible(showUnlock);
    cmdUnlock->setVisible(showUnlock);
}

// Checks the typed text against the record held in file_, not against a fresh read of the file.
// Success lasts as long as the window, because nothing sets unlocked_ back to false.
void frmStintor::Unlock()
{
    if (unlocked_)
        return;
    const bool matches = PasswordMatches(file_.passwordRecord, txtPassword->text());
    // Emptied whether or not the password was right, so it does not linger in the field and a new
    // attempt starts blank.
    txtPassword->clear();
    if (!matches) {
        Refuse(QStringLiteral("The administrator password is not correct."));
        return;
    }
    unlocked_ = true;
    SetLocked(false);
    lblStatus->setText(QStringLiteral("Change the restrictions and press Save. A new password is optional."));
}

// Every check comes before the copy is made, so a refusal leaves the file, file_ and the typed
// fields as they were and the user can correct the entry.
void frmStintor::Save()
{
    // The method is public, so a disabled button alone would not keep a locked panel from saving.
    if (!unlocked_)
        return;
    const QString newPassword = txtNewPassword->text();
    if (newPassword != txtConfirm->text()) {
        Refuse(QStringLiteral("The two new passwords differ."));
        return;
    }
    // Both fields are empty here, which normally means "keep the present password"; without a
    // present password there is nothing to keep.
    if (newPassword.isEmpty() && file_.passwordRecord.isEmpty()) {
        Refuse(QStringLiteral("Choose an administrator password first."));
        return;
    }
    // An empty field passes because it asks for no change. Otherwise five characters are refused
    // and six accepted, counted as QString's UTF-16 units.
    if (!newPassword.isEmpty() && newPassword.size() < MinimumPasswordLength) {
        Refuse(QStringLiteral("The password needs at least %1 characters.").arg(MinimumPasswordLength));
        return;
    }
    // Working on a copy keeps file_ equal to what was last read or saved if the write fails. The
    // copy also carries the old password record along when no new one is given.
    AccessFile next = file_;
    // Rebuilt from zero, so clearing a check box drops its bit; adding to the old value could only
    // ever switch restrictions on.
    next.restrictions = 0;
    for (int i = 0; i < 7; ++i)
        if (chkRestriction[i]->isChecked())
            next.restrictions |= Restrictions[i].bit;
    if (!newPassword.isEmpty())
        next.passwordRecord = HashPassword(newPassword);
    if (!kestrow::WriteAccessFile(folder_, next)) {
        // An installed copy's file is in /etc: only root saves it.
        const bool needsRoot = installed_ && ::geteuid() != 0;
        Refuse(QStringLiteral("Cannot write ") + AccessFilePath() +
               (needsRoot ? QStringLiteral(". Run Stintor as root to change the restrictions of an installed Kestrow.")
                          : QStringLiteral(".")));
        return;
    }
    // From here on file_ holds a password record, so the next Save in this window may leave the
    // new password empty, even if this was the first one.
    file_ = next;
    txtNewPassword->clear();
    txtConfirm->clear();
    lblStatus->setText(QStringLiteral("Saved. A new password is optional."));
    platform::ShowMessage(platform::MessageIcon::Information, Title,
                          QStringLiteral("The restrictions are saved in ") + AccessFilePath() +
                              QStringLiteral(". They take effect when Kestrow is started again."));
}

} // namespace stintor
