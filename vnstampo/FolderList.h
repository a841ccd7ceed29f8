#pragma once
#include "platform/Places.h"

#include <QTreeWidget>

namespace vnstampo {

// The folder list of the old file dialogs: the open folder's ancestors from
// its place's root down to it, opened, and its sub-folders below it. A click
// on a folder opens it unless clicks only highlight (the cursor-key option);
// Space always opens the highlighted folder, Enter only when asked to
// (otherwise Enter goes on to the window's default button).
class FolderList : public QTreeWidget {
    Q_OBJECT
public:
    explicit FolderList(QWidget *parent = nullptr);

    void setPlaces(const QList<platform::Place> &places);
    // Opens the folder; false (and nothing changes) when it is not a folder.
    bool setPath(const QString &folder);
    QString path() const { return path_; }

    void setClickOpens(bool opens) { clickOpens_ = opens; }
    void setEnterOpens(bool opens) { enterOpens_ = opens; }

    // The full path of a shown folder item.
    static QString PathOf(const QTreeWidgetItem *item);

signals:
    void pathChanged(const QString &folder);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // Every folder shown is open or openable by a click: no expand arrows.
    void drawBranches(QPainter *, const QRect &, const QModelIndex &) const override {}

private:
    void openItem(QTreeWidgetItem *item);
    void fill();

    QList<platform::Place> places_;
    QString path_;
    bool clickOpens_ = true;
    bool enterOpens_ = false;
};

} // namespace vnstampo
