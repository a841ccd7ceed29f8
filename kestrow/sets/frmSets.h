#pragma once
// The Sets window "Option and Back-up Sets": lists the stored option sets,
// loads one, makes a new one from the windows' present state, deletes one, or
// hands over to the Set Wizard. Shown modeless by the main window's " S&ets".
#include <QWidget>

class QComboBox;
class QLabel;
class QListView;
class QPushButton;

namespace kestrow {

class frmSets : public QWidget {
    Q_OBJECT
public:
    explicit frmSets(QWidget *parent = nullptr);

    QLabel *Label1;
    QLabel *SetName;
    // The edit field with its list; SetListItems is the list kept open below it.
    QComboBox *SetList;
    QListView *SetListItems;
    QLabel *Label2;
    QPushButton *cmdSelect;
    QPushButton *cmdDelete;
    QPushButton *cmdSetWiz;
    QPushButton *cmdHelp;
    QPushButton *cmdCancel;

    // The current set's name as this window shows it.
    QString CurrentName;

    void FillSetList();
    void UpdateButtons();
    void SelectSet();
    void DeleteSet();
    void RunSetWizard();
    void CloseSets();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool IsListEntry(const QString &text) const;
    void ShowCurrentName();
};

// The Sets window of this run, created when first asked for and shown.
void ShowSetsWindow();
// The open Sets window, or nullptr.
frmSets *OpenSetsWindow();

} // namespace kestrow
