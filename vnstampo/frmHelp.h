#pragma once
// VNStampo's help window: what the utility does, and the cursor-key option.
#include <QDialog>

class QCheckBox;
class QPushButton;

namespace vnstampo {

// The help window: what the utility does, and the cursor-key option, which it
// mirrors to the main window's option box on every click.
class frmHelp : public QDialog {
    Q_OBJECT
public:
    explicit frmHelp(QCheckBox *cursorKeyOption, QWidget *parent = nullptr);

    // Shows the window without blocking, loaded from the option.
    void showHelp();

    QCheckBox *chkCursorKeys;
    QPushButton *cmdOK;

private:
    QCheckBox *option_;
};

} // namespace vnstampo
