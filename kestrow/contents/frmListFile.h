#pragma once
// The list-file chooser: a place, a folder and a file name, picked for the
// technical listing's list file, the target zip file or the virus scanner.
// Modal. What OK does with the choice depends on the mode its caller set up.
#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace platform {
class DriveList;
class FolderList;
} // namespace platform

namespace kestrow {

// The name without its last extension ("report.old" gives "report"); a name
// whose only dot is its first character, or without a dot, is returned whole.
QString StripExtension(const QString &name);

// The name box takes what the main window's target box takes in "&Zip"
// mode (FilterTargetCharacter), typed or pasted.

class frmListFile : public QDialog {
    Q_OBJECT
public:
    enum class Kind { ListFile, TargetZip, VirusScanner };

    explicit frmListFile(QWidget *parent = nullptr);
    ~frmListFile() override;

    // The caller's set-up: the mode, the folder to open, the name and (for the
    // virus scanner) its switches.
    void SetUp(Kind kind, const QString &folder, const QString &name, const QString &switches = QString());
    Kind kind() const { return kind_; }
    // The folder open in LDir, with a separator at its end.
    QString OpenFolder() const;

    QLabel *ListPath;
    QLineEdit *ListName;
    QLabel *NameExt;
    platform::DriveList *LDrv;
    platform::FolderList *LDir;
    QListWidget *LFile;
    QLabel *Image1;
    QLabel *SWLabel;
    QLineEdit *CLSText;
    QPushButton *cmdToday;
    QPushButton *cmdListOK;
    QPushButton *cmdListCancel;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void ShowFolder();
    void DriveChanged();
    void TakeFile(const QString &fileName);
    void NameChanged(const QString &text);
    void Today();
    void Accept();
    void Cancel();

    Kind kind_ = Kind::ListFile;
    bool revertingDrive_ = false;
};

// Installs the main window's ChooseTargetZip, ChooseListFile and ChooseVirusScanner.
void InstallListFileHooks();

} // namespace kestrow
