#pragma once
// The Advanced window: the less common zip and unzip options. Modeless, shown
// and hidden by the main window's "Set &Advanced Options Active" box; closing
// it only hides it until the program ends. A hidden label keeps the list
// file's folder (ListPath); the password lives in App().Password only.
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace kestrow {

// The list file's folder until the user or a set chooses one, as ListPath
// shows it (no trailing separator): the program folder of a portable copy,
// never the program folder of an installed one (platform::DefaultListFolder).
QString DefaultListPath();

class frmAdvanced : public QWidget {
    Q_OBJECT
public:
    explicit frmAdvanced(QWidget *parent = nullptr);
    ~frmAdvanced() override;

    // Zip Options.
    QGroupBox *Frame1;
    QCheckBox *MaxComp;
    QCheckBox *MoveFiles;
    QCheckBox *SysFiles;
    QCheckBox *IndivZip;
    QCheckBox *Mangle;
    QLabel *lblMangle;
    // Symbolic links zipped as links (their target as the data), as zip -y.
    QCheckBox *StoreLinks;

    // Unzip Options.
    QGroupBox *Frame2;
    QCheckBox *AutoOverwrite;
    QCheckBox *ViewZip;
    QCheckBox *TryFixZip;  // tri-state: the driver greys it (2) to run a repair
    QCheckBox *ListToFile;
    QLabel *Label1;  // "File Name:"
    QLabel *ListFile;
    QLabel *ListPath;  // hidden

    // General Options.
    QGroupBox *Frame3;
    QCheckBox *Freshen;
    QCheckBox *IncPassword;
    QCheckBox *DragAccept;
    QCheckBox *AutoRefresh;
    QCheckBox *StartAdvanced;
    QLabel *lblStartUp;

    QPushButton *cmdExitAdv;
    QPushButton *cmdReset;
    QPushButton *cmdHelp;

    // The captions of ViewZip's two options.
    static const QString ViewCaption;
    static const QString TestCaption;

    // Enabling by mode, done by the main window when its mode changes.
    void SetZipMode(bool allowMoveFiles);
    void SetUnzipMode();

    // "&Reset": every option back to its designed state.
    void Reset();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The list file name's colour for the palette in use.
    void ColourListFile();
    void ConnectEvents();
    void FreshenChanged(bool checked);
    void IndivZipChanged(bool checked);
    void SysFilesChanged();
    void DragAcceptChanged(bool checked);
    void ListToFileChanged(bool checked);
    void ViewZipChanged(bool checked);
    void IncPasswordChanged(bool checked);
    void TryFixZipChanged(int state);
    void ListFileClicked();
    void ResetTargetName();
    bool mainUnchecked_ = false;
};

} // namespace kestrow
