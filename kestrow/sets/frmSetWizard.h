#pragma once
// The Set Wizard: makes a named option set from the present state of the
// main, Advanced and Options windows in three pages, optionally with its own
// list of selected files, and can put a menu item for it into a "Back-up
// Sets" menu folder whose command line loads Kestrow with the set and, if
// wished, runs its operation at once.
#include <QDialog>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kestrow {

class OptionTable;

class frmSetWizard : public QDialog {
    Q_OBJECT
public:
    explicit frmSetWizard(QWidget *parent = nullptr);

    QLabel *img1, *img2, *img3;
    QLabel *lblMain;
    QLabel *lblExtra;
    QLabel *lblSetName;
    QLineEdit *txtSetName;
    QLabel *lblSetDesc;
    QLineEdit *txtSetDesc;
    QGroupBox *fraInclude;
    QRadioButton *optAll;
    QRadioButton *optFiles;
    QCheckBox *chkIcon;
    QCheckBox *chkAuto;
    QLabel *lblOptSel;
    QPushButton *cmdNext;
    QPushButton *cmdCancel;

    int Page = 1;

    // Sends one menu command ("[CreateGroup(...)]" ...); false when it was
    // not carried out. By default the desktop's menu folders are written.
    std::function<bool(const QString &command)> SendMenuCommand;

    void NextPage();
    // Writes the set (and its list, and the menu item); the reason on failure.
    bool CreateWizardSet(QString &reason);
    // The wizard's keys put into `table`, in the key table's order.
    bool PutWizardOptions(OptionTable &table) const;
    bool MakeSetShortcut();
    // The item's command line: the program's path (quoted when it holds a
    // blank or a comma), " /S" and the set name, and " /A" when chosen.
    QString ShortcutCommandLine() const;
    QString SetNameText() const;

private:
    void ShowPage2();
    void ShowPage3();
    void ShowPage4();
};

enum class SetWizardShowing { Modeless, Modal };
// The Sets window shows the wizard modeless, the Options window modally.
void ShowSetWizard(SetWizardShowing showing);

} // namespace kestrow
