#pragma once
// "Repairing Damager Zip Files": what the zip repair does and how to start it,
// shown after a repair that did not succeed. cmdOK closes it.
#include <QDialog>

class QLabel;
class QPushButton;

namespace kestrow {

class frmHelpFix : public QDialog {
    Q_OBJECT
public:
    explicit frmHelpFix(QWidget *parent = nullptr);

    QLabel *imgIcon;
    QLabel *lblFix1;
    QLabel *lblFix2;
    QLabel *lblFix3;
    QPushButton *cmdOK;

protected:
    void showEvent(QShowEvent *event) override;
};

// Unloads an open frmHelpFix, then shows a new one modally.
void ShowHelpFix();

} // namespace kestrow
