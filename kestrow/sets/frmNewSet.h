#pragma once
// "New Option Set": what to do after the Sets window made a new set, and the
// hint window "Kestrow Hints ..." on the command-line use of sets.
#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;

namespace kestrow {

class frmNewSet : public QDialog {
    Q_OBJECT
public:
    explicit frmNewSet(QWidget *parent = nullptr);
    QLabel *lblSetName;
    QPushButton *cmdOK;
};

class frmSetsInfo : public QWidget {
    Q_OBJECT
public:
    explicit frmSetsInfo(QWidget *parent = nullptr);
    QLabel *Label1;
    QLabel *Label2;
    QTimer *DTimer;  // 15 000 ms, closes the window

protected:
    void showEvent(QShowEvent *event) override;
};

// Shows "New Option Set" modeless with "<name>  has been created.".
void ShowNewSetWindow(const QString &name);
// Shows the hint window modeless, once per run (App().SetsHintShown).
void ShowSetsHint();
// Closes the hint window when it is open.
void CloseSetsHint();
frmSetsInfo *OpenSetsHint();

} // namespace kestrow
