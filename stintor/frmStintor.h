#pragma once
// Stintor's window "Kestrow Access Control Panel": the seven restrictions of
// Kestrow as check boxes. The administrator's password unlocks them; the
// first time, the administrator chooses one. Save writes KESTROW.SYS where
// Kestrow reads it (kestrow::AccessFolderFor): beside a portable copy, in
// /etc/kestrow/ for an installed one, so only root can save there.
#include "stintor/AccessFile.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace stintor {

class frmStintor : public QWidget {
    Q_OBJECT
public:
    // `systemAccessFolder` stands for /etc/kestrow/ in tests.
    explicit frmStintor(const QString &programFolder,
                        const QString &systemAccessFolder = kestrow::SystemAccessFolder, QWidget *parent = nullptr);

    // The access-control file the panel reads and saves, as shown to the user.
    QString AccessFilePath() const;

    QCheckBox *chkRestriction[7];
    QLabel *lblPassword;
    QLineEdit *txtPassword;
    QPushButton *cmdUnlock;
    QLabel *lblNewPassword;
    QLineEdit *txtNewPassword;
    QLineEdit *txtConfirm;
    QPushButton *cmdSave;
    QPushButton *cmdClose;
    QLabel *lblStatus;

    bool Unlocked() const { return unlocked_; }
    void Unlock();
    void Save();

private:
    void SetLocked(bool locked);
    QString folder_;  // where KESTROW.SYS is read and saved
    bool installed_ = false;
    AccessFile file_;
    bool unlocked_ = false;
};

} // namespace stintor
