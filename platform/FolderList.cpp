#include "platform/FolderList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStyle>
#include <QStyledItemDelegate>

#include <cerrno>
#include <cstring>
#include <dirent.h>

namespace platform {

namespace {
constexpr int PathRole = Qt::UserRole;
constexpr int DepthRole = Qt::UserRole + 1;
constexpr int IndentPixels = 12;

// Indents each entry by its depth below the place's root.
class IndentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem indented(option);
        indented.rect.adjust(index.data(DepthRole).toInt() * IndentPixels, 0, 0, 0);
        QStyledItemDelegate::paint(painter, indented, index);
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.rwidth() += index.data(DepthRole).toInt() * IndentPixels;
        return size;
    }
};

// The system's text for why a folder cannot be opened.
QString RefusalText(const QString &path)
{
    int error = ENOTDIR;
    if (DIR *dir = opendir(QFile::encodeName(path).constData()))
        closedir(dir);
    else
        error = errno;
    // Listed but not to be entered (read without search permission).
    if (error == ENOTDIR && QFileInfo(path).isDir())
        error = EACCES;
    return QString::fromLocal8Bit(std::strerror(error));
}

QString Clean(const QString &path)
{
    QString clean = QDir::cleanPath(QDir(path).absolutePath());
    return clean.isEmpty() ? QStringLiteral("/") : clean;
}
} // namespace

FolderList::FolderList(QWidget *parent) : QListWidget(parent), places_(ListPlaces())
{
    setItemDelegate(new IndentDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideRight);
    setUniformItemSizes(true);  // one line each: keeps large folders quick
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        if (clickOpens_)
            openEntry(item);
    });
    // When a click opens, the first click of a double click has opened the
    // folder already; the second would hit whatever entry moved under the mouse.
    connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        if (!clickOpens_)
            openEntry(item);
    });
    // Until it is given a folder the list shows the program's current folder.
    path_ = Clean(QDir::currentPath());
}

void FolderList::ensureListed() const
{
    if (!listed_)
        const_cast<FolderList *>(this)->reload();
}

void FolderList::showEvent(QShowEvent *event)
{
    ensureListed();
    QListWidget::showEvent(event);
}

QString FolderList::subFolderPath(int index) const
{
    ensureListed();
    const int first = count() - subFolders_;
    if (index < 0 || index >= subFolders_)
        return QString();
    return item(first + index)->data(PathRole).toString();
}

bool FolderList::setPath(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString clean = Clean(path);
    const QFileInfo info(clean);
    if (!info.isDir() || !info.isReadable() || !QDir(clean).isReadable())
        return false;
    if (clean == path_) {
        ensureListed();
        return true;
    }
    path_ = clean;
    reload();
    emit pathChanged(path_);
    return true;
}

void FolderList::refresh()
{
    QString existing = path_;
    while (!existing.isEmpty() && !QFileInfo(existing).isDir() && existing != QLatin1String("/"))
        existing = QFileInfo(existing).path();
    if (existing != path_ && setPath(existing))
        return;
    reload();
}

void FolderList::reload()
{
    listed_ = true;
    clear();
    subFolders_ = 0;
    if (path_.isEmpty())
        return;
    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirClosedIcon);

    // The chain from the place's root down to the current folder.
    const QString root = PlaceOf(path_, places_).root;
    QStringList chain{path_};
    for (QString up = path_; up != root && up != QLatin1String("/");) {
        up = QFileInfo(up).path();
        chain.prepend(up);
    }
    int depth = 0;
    QListWidgetItem *current = nullptr;
    for (const QString &folder : chain) {
        const QString name = depth == 0 ? folder : QFileInfo(folder).fileName();
        auto *entry = new QListWidgetItem(openIcon, name, this);
        entry->setData(PathRole, folder);
        entry->setData(DepthRole, depth++);
        current = entry;
    }
    // Hidden folders stay out of the list, as in a file manager.
    QDir::SortFlags order = QDir::Name | QDir::IgnoreCase;
    if (localeAware_)
        order |= QDir::LocaleAware;
    const QFileInfoList subFolders = QDir(path_).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, order);
    for (const QFileInfo &folder : subFolders) {
        auto *entry = new QListWidgetItem(closedIcon, folder.fileName(), this);
        entry->setData(PathRole, folder.absoluteFilePath());
        entry->setData(DepthRole, depth);
        ++subFolders_;
    }
    if (current) {
        setCurrentItem(current);
        scrollToItem(current);
    }
}

void FolderList::openEntry(QListWidgetItem *item)
{
    if (!item)
        return;
    // A folder that cannot be opened keeps the list where it is; the owner
    // is told why.
    const QString path = item->data(PathRole).toString();
    if (!setPath(path))
        emit openRefused(path, RefusalText(path));
}

void FolderList::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if ((enter && enterOpens_) || (key == Qt::Key_Space && spaceOpens_)) {
        openEntry(currentItem());
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

} // namespace platform
