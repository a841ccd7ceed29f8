#pragma once
// The list window of the report: the report lines in a fixed-width font.
#include <QDialog>

class QListWidget;
class QPushButton;

namespace tallivor {

class frmByteList : public QDialog {
    Q_OBJECT
public:
    explicit frmByteList(QWidget *parent = nullptr);
    QListWidget *lstByteExt;
    QPushButton *cmdOK;

protected:
    void showEvent(QShowEvent *event) override;
};

} // namespace tallivor
