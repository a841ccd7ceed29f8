#pragma once
// A folder list: the folders from the current place's root down to the
// current folder, then the current folder's sub-folders. The folder opening
// rule follows the cursor-key option: off, a click opens a folder; on, a click
// highlights and Enter opens; a double click opens in both modes. A new list
// shows the program's current folder.
#include "platform/Places.h"

#include <QListWidget>

namespace kestrow {

class FolderList : public QListWidget {
    Q_OBJECT
public:
    explicit FolderList(QWidget *parent = nullptr);

    QString path() const { return path_; }
    // Opens the folder; false (and nothing changes) when it cannot be read.
    bool setPath(const QString &path);
    // Reads the folder again; a folder that has gone gives way to the nearest
    // existing one above it.
    void refresh();

    // The sub-folders of the current folder, in the list's order.
    int subFolderCount() const { return subFolders_; }
    QString subFolderPath(int index) const;

    void setPlaces(const QList<platform::Place> &places) { places_ = places; }
    const QList<platform::Place> &places() const { return places_; }

signals:
    // The current folder changed, by the user or by code.
    void pathChanged(const QString &path);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void openEntry(QListWidgetItem *item);
    void reload();

    QString path_;
    int subFolders_ = 0;
    QList<platform::Place> places_;
};

} // namespace kestrow
