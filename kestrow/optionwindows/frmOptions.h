#pragma once
// The Options window "Kestrow Options": the program-wide settings of the
// current option set on four tabs. Every box writes its setting the moment it
// changes; there is no Cancel. Opened modally from the main window's About tab.
#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QTabBar;

namespace kestrow {

class frmOptions : public QDialog {
    Q_OBJECT
public:
    explicit frmOptions(QWidget *parent = nullptr);

    QTabBar *OptTabs;
    QWidget *picOpts[5] = {};  // 1 to 4
    QPushButton *cmdOK;
    QLabel *Label10;

    QCheckBox *chkCount;
    QCheckBox *chkFoundCount;
    QCheckBox *SetCKeys;
    QCheckBox *chkShowHints;
    QCheckBox *TmpDriv;
    QCheckBox *chkVerify;
    QCheckBox *chkVerifyNew;
    QCheckBox *chkPreflight;

    QCheckBox *PwConf;
    QCheckBox *PwUpp;
    QCheckBox *PwForce;
    // How new zips are encrypted: the classic zip encryption or AES-256.
    QRadioButton *PwClassic;
    QRadioButton *PwAes;
    QLabel *lblPwMax;
    QScrollBar *vsbMax;
    QLabel *lblPwMin;
    QScrollBar *vsbMin;
    QPushButton *cmdAdmin;

    QPushButton *cmdSetWiz;
    QCheckBox *SaveOpts;
    QCheckBox *SaveSel;

    QLineEdit *lblVirPath;
    QPushButton *cmdVBrowse;

    // Asks for the virus scanner and its switches (the list-file chooser in
    // its scanner mode); false when there is no chooser. Tests put their own.
    std::function<bool(QString &path, QString &switches)> ChooseScanner;

    // The loading guard: while on, the scroll bars only show their values.
    bool Loading = false;

    void LoadSettings();
    void ShowScannerCommand();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void TabClicked(int index);
    void MaxChanged(int value);
    void MinChanged(int value);
    void SaveOptsChanged(bool checked);
    void CursorKeysChanged(bool checked);
    void AccessControls();
    void RunSetWizard();
    void ChangeScanner();
};

// The main window's "Opt&ions.." hook: the window shown modally.
void ShowOptionsWindow();
// Installs the main window's ShowOptions hook.
void InstallOptionsHooks();

} // namespace kestrow
