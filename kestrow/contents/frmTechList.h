#pragma once
// The listing window "Zip File Contents - Technical Listing": the zip file's
// counts and totals above the listing lines, and Print and Close. Not modal:
// it stays open beside the main window until the user closes it.
#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

namespace kestrow {

class frmTechList : public QDialog {
    Q_OBJECT
public:
    explicit frmTechList(QWidget *parent = nullptr);

    QLabel *Label1[10];  // captions: 0-4 the counts, 5-9 the columns
    QLabel *ZName;
    QLabel *ZNum;
    QLabel *CmpTotal;
    QLabel *ExpTotal;
    QLabel *CmpPC;
    QLabel *PLab[3];  // title, column header, totals line: kept for printing, never shown
    QListWidget *ZList;
    QLabel *lblWait;
    QLabel *Label2;
    QPushButton *cmdPrint;
    QPushButton *cmdClose;

    // Prints the listing on the default printer ("Print Error: ..." when it cannot).
    void PrintListing();
    // The lines a printout holds, in order.
    QStringList PrintedLines() const;

    static const QString Caption;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
};

// The listing window, made when it is not open; nullptr-safe look-up of the open one.
frmTechList &TechListWindow();
frmTechList *OpenTechListWindow();

} // namespace kestrow
