#pragma once
// The folder list of the Start In frame: the open folder's ancestors from the
// root down, then its sub-folders, each a row that opens that folder.
#include <QListWidget>

namespace tallivor {

class FolderListBox : public QListWidget {
    Q_OBJECT
public:
    explicit FolderListBox(QWidget *parent = nullptr);

    QString path() const { return path_; }
    // Opens a folder; false (and nothing changes) when it cannot be listed.
    bool setPath(const QString &folder);
    // Opens the highlighted row's folder.
    void openCurrent();
    // The folder a row stands for.
    static QString FolderOf(const QListWidgetItem *item);

    // With the option on, a click only highlights a row.
    void setCursorKeys(bool on) { cursorKeys_ = on; }

signals:
    void pathChanged(const QString &folder);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString path_;
    bool cursorKeys_ = false;
};

} // namespace tallivor
