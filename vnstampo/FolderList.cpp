/*
 * Shows one open folder as a tree: its ancestors, itself, and its direct sub-folders. Clicks and
 * keys go through openItem to setPath, which checks the folder, stores it in path_ and has fill
 * rebuild the whole tree from it. Listeners hear of a new folder through pathChanged, after the
 * tree has been rebuilt.
 */
#include "vnstampo/FolderList.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>

namespace vnstampo {

namespace {
// Each item carries its full path here, since its label is mostly just the last name.
constexpr int PathRole = Qt::UserRole;
}

FolderList::FolderList(QWidget *parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setIndentation(12);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        if (clickOpens_)
            openItem(item);
    });
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) { openItem(item); });
}

// The tree is not rebuilt here; new places show at the next setPath.
void FolderList::setPlaces(const QList<platform::Place> &places) { places_ = places; }

QString FolderList::PathOf(const QTreeWidgetItem *item)
{
    return item ? item->data(0, PathRole).toString() : QString();
}

bool FolderList::setPath(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    // The cleaned absolute form lets two spellings of one folder compare equal, so "/home/a/../b"
    // matches "/home/b".
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    if (!QFileInfo(clean).isDir())
        return false;
    const bool changed = clean != path_;
    path_ = clean;
    // The tree is refilled even for the same folder, which picks up sub-folders added or removed
    // since; only the signal is held back.
    fill();
    if (changed)
        emit pathChanged(path_);
    return true;
}

void FolderList::openItem(QTreeWidgetItem *item)
{
    // The path is copied out first because setPath clears the tree and deletes this item.
    const QString target = PathOf(item);
    if (!target.isEmpty() && target != path_)
        setPath(target);
}

void FolderList::fill()
{
    clear();
    const QString root = platform::PlaceOf(path_, places_).root;
    // The chain of folders from the place's root down to the open folder.
    QStringList chain{path_};
    // With root "/home" and path "/home/a/b" the chain becomes "/home", "/home/a", "/home/a/b".
    // The test for "/" ends the loop when the root is not an ancestor, as the parent of "/" is "/"
    // again.
    for (QString up = path_; up != root && up != QLatin1String("/");) {
        up = QFileInfo(up).path();
        chain.prepend(up);
    }
    const QIcon opened = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    QTreeWidgetItem *parent = nullptr;
    for (const QString &folder : chain) {
        const QString label = parent ? QFileInfo(folder).fileName() : folder;
        auto *item = parent ? new QTreeWidgetItem(parent, {label}) : new QTreeWidgetItem(this, {label});
        item->setData(0, PathRole, folder);
        item->setIcon(0, opened);
        item->setExpanded(true);
        parent = item;
    }
    QDir open(path_);
    QStringList names = open.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString &name : names) {
        auto *item = new QTreeWidgetItem(parent, {name});
        item->setData(0, PathRole, open.filePath(name));
        item->setIcon(0, closed);
    }
    expandAll();
    // After the chain loop, parent is the open folder's own item, so the highlight starts there.
    setCurrentItem(parent);
}

void FolderList::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (key == Qt::Key_Space || (enter && enterOpens_)) {
        openItem(currentItem());
        event->accept();
        return;
    }
    if (enter) {
        event->ignore();  // the window's default button takes it
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

} // namespace vnstampo
