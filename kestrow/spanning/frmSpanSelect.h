#pragma once
// "Span Across Disk Options": what happens to each disk before a part of a
// spanned zip file is written to it. OK stores the choice in SpanWipe,
// SpanFormat and SpanFormatLow; Cancel unchecks the main window's SpanDiscs.
#include <QDialog>

class QLabel;
class QPushButton;
class QRadioButton;

namespace kestrow {

class frmSpanSelect : public QDialog {
    Q_OBJECT
public:
    explicit frmSpanSelect(QWidget *parent = nullptr);

    QRadioButton *Add;
    QRadioButton *Wipe;
    QRadioButton *UFormat;
    QRadioButton *UFormatLow;
    QLabel *lblFormatNote;
    QPushButton *cmdOK;
    QPushButton *cmdCancel;

    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void OkClicked();
};

} // namespace kestrow
