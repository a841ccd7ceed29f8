#pragma once
// The About window of a first run: what Kestrow does, and Kestrow put in the
// desktop's Send To while it opens.
#include <QDialog>

class QLabel;
class QPushButton;

namespace kestrow {

class frmHelpUsing : public QDialog {
    Q_OBJECT
public:
    explicit frmHelpUsing(QWidget *parent = nullptr);
    QLabel *Label1[13];
    QLabel *Label3;
    QLabel *picAbout;
    QPushButton *cmdExit;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool loaded_ = false;
};

// The texts of Label1(0) to Label1(12) in order of their index.
const QStringList &AboutTexts();

} // namespace kestrow
