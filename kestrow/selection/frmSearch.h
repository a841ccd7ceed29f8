#pragma once
// The Search window ("Kestrow File Search and Date"): finds the files below a
// folder that match a specification and hands one match, or the highlighted
// matches, to the main window as its source. Its two picture buttons bring
// VNStampo or Tallivor to the front, or start them on the folder shown.
#include "platform/DriveList.h"
#include "platform/FolderList.h"

#include <QDialog>
#include <QPointer>

class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;

namespace kestrow {

class frmSearch : public QDialog {
    Q_OBJECT
public:
    explicit frmSearch(QWidget *parent = nullptr);
    ~frmSearch() override;

    QGroupBox *Frame1;
    QComboBox *SFile;
    QLabel *lblFrom;
    platform::DriveList *SDrv;
    platform::FolderList *SDir;
    QGroupBox *Frame2;
    QListWidget *FoundList;
    QPushButton *cmdSelAll;
    QLabel *lblFound;
    QPushButton *cmdSearch;
    QPushButton *cmdExit;
    QPushButton *cmdHelp;
    QPushButton *cmdSelect;
    QToolButton *imgBtn[2];  // 0 VNStampo, 1 Tallivor

    bool Searching = false;
    bool CountAllowed = false;
    // Folders skipped by the last search for lack of permission.
    int SkippedFolders = 0;

    // The specification searched for: the text without surrounding blanks,
    // cut before its first blank.
    static QString SearchSpecOf(const QString &text);

    void Search();
    void ShowSearchSelectionSize();
    void Select();
    void StartUtility(int button);
    // Empties the results, the count label and the specification.
    void ClearResults();
    int MatchCount() const;
    QStringList HighlightedMatches() const;
    // The same as paths the file system names (bytes that need not be UTF-8).
    QList<QByteArray> HighlightedPaths() const;

protected:
    void reject() override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildControls();
    void ConnectEvents();
    void Load();
    void DriveChanged();
    void FolderChanged();
    void Highlighted();
    bool revertingDrive_ = false;
};

// The Search window while it is loaded (it is modal: one at a time).
frmSearch *SearchWindow();
bool SearchWindowLoaded();
// Opens the Search window modally over the main window.
void ShowSearch();
// Whether search results are present (the File Selector clears them when it takes a file).
bool &SearchResultsPresent();

} // namespace kestrow
