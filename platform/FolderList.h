#pragma once
// A folder list: the folders from the current place's root down to the
// current folder, then the current folder's sub-folders (hidden ones left
// out). How a folder is opened is the owner's choice: a click opens it, or
// only highlights it and Enter opens it (the cursor-key option); Space may
// open it too. A double click opens a folder whenever a click does not (when
// a click opens, the first click of a double click has done so already).
// A new list shows the program's current folder; it reads it only when it is
// first shown or asked, since its owner usually gives it another at once.
#include "platform/Places.h"

#include <QListWidget>

namespace platform {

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
    int subFolderCount() const
    {
        ensureListed();
        return subFolders_;
    }
    QString subFolderPath(int index) const;

    // The places whose roots start the chain (tests give their own).
    void setPlaces(const QList<Place> &places) { places_ = places; }
    const QList<Place> &places() const { return places_; }

    // Opening rules. By default a click opens; Enter and Space do not (Enter
    // then goes on to the window's default button).
    void setClickOpens(bool opens) { clickOpens_ = opens; }
    bool clickOpens() const { return clickOpens_; }
    void setEnterOpens(bool opens) { enterOpens_ = opens; }
    bool enterOpens() const { return enterOpens_; }
    void setSpaceOpens(bool opens) { spaceOpens_ = opens; }
    bool spaceOpens() const { return spaceOpens_; }
    // Sub-folders in the order of the user's language rather than by character codes.
    void setLocaleAwareOrder(bool on) { localeAware_ = on; }

signals:
    // The current folder changed, by the user or by code.
    void pathChanged(const QString &path);
    // The user chose a folder that cannot be opened (no permission to read
    // it, gone); `reason` is the system's text. The list keeps its folder.
    void openRefused(const QString &path, const QString &reason);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void openEntry(QListWidgetItem *item);
    void reload();
    // Reads the folder if it has not been read since the list was made.
    void ensureListed() const;
    bool listed_ = false;

    QString path_;
    int subFolders_ = 0;
    QList<Place> places_;
    bool clickOpens_ = true;
    bool enterOpens_ = false;
    bool spaceOpens_ = false;
    bool localeAware_ = false;
};

} // namespace platform
