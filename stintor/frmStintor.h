#pragma once
// Stintor's window "Kestrow Access Control Panel": the seven restrictions of
// Kestrow as check boxes. The administrator's password unlocks them; the
// first time, the administrator chooses one. Save writes KESTROW.SYS in the
// program folder.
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
    explicit frmStintor(const QString &programFolder, QWidget *parent = nullptr);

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
    QString folder_;
    AccessFile file_;
    bool unlocked_ = false;
};

} // namespace stintor
