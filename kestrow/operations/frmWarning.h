#pragma once
// The warning before files are deleted: by a move into a zip file, or from a
// zip file. OK hides the window; Cancel empties WarnDir and hides it. The
// caller reads WarnDir after the modal show.
#include <QDialog>

class QLabel;
class QPushButton;

namespace kestrow {

class frmWarning : public QDialog {
    Q_OBJECT
public:
    explicit frmWarning(QWidget *parent = nullptr);

    QLabel *WarnLabel;
    QLabel *WarnDir;
    QPushButton *cmdDoMove;
    QPushButton *cmdCancel;

    // Shown modally: false when the user cancelled (WarnDir is then empty).
    bool Confirm(const QString &caption, const QString &label, const QString &folder);

    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
};

} // namespace kestrow
