#pragma once
// Tallivor's own help window: what the program does, and the cursor-key option.
#include <QDialog>
#include <QPointer>

class QCheckBox;
class QPushButton;

namespace tallivor {

class frmHelp : public QDialog {
    Q_OBJECT
public:
    // `cursorKeys` is the main window's hidden CKeys box, which the window's
    // own box mirrors.
    explicit frmHelp(QCheckBox *cursorKeys, QWidget *parent = nullptr);
    void showPlaced();

    QCheckBox *chkCursorKeys;
    QPushButton *cmdOK;

private:
    QPointer<QCheckBox> cursorKeys_;
};

} // namespace tallivor
