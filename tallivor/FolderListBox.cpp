/*
 * Shows a folder's ancestors and sub-folders as rows and moves to another folder when one is
 * opened. Clicks, double clicks and keys all end in setPath, which checks the folder, rebuilds the
 * rows and reports a changed path. Each row carries its full target path, so the indented text is
 * for display only.
 */
#include "tallivor/FolderListBox.h"

#include <QDir>
#include <QKeyEvent>
#include <QStyle>

namespace tallivor {

namespace {
constexpr int FolderRole = Qt::UserRole;
}

FolderListBox::FolderListBox(QWidget *parent) : QListWidget(parent)
{
    setProperty("Tag", QStringLiteral("DIR"));
    setUniformItemSizes(true);
    // The rows are rebuilt when a folder opens, so the click is finished
    // first and the folder opened just after it.
    auto openLater = [this](QListWidgetItem *item) {
        // The path is copied out now, because setPath deletes the items before the queued call
        // could read from this one.
        const QString folder = FolderOf(item);
        QMetaObject::invokeMethod(this, [this, folder] { setPath(folder); }, Qt::QueuedConnection);
    };
    connect(this, &QListWidget::itemClicked, this, [this, openLater](QListWidgetItem *item) {
        if (!cursorKeys_)
            openLater(item);
    });
    connect(this, &QListWidget::itemDoubleClicked, this, openLater);
}

QString FolderListBox::FolderOf(const QListWidgetItem *item)
{
    return item ? item->data(FolderRole).toString() : QString();
}

bool FolderListBox::setPath(const QString &folder)
{
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    QDir dir(clean);
    // Checked before anything is altered, so a refusal leaves the rows and path_ as they were.
    if (!dir.exists() || !dir.isReadable())
        return false;
    // Hidden folders stay out of the list as in a file manager; a count still includes them.
    const QStringList children =
        dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
    const bool changed = clean != path_;
    path_ = clean;

    clear();
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    QStringList parts = clean.split(u'/', Qt::SkipEmptyParts);
    QString walked = QStringLiteral("/");
    auto add = [this](const QIcon &icon, const QString &text, const QString &target, int depth) {
        auto *item = new QListWidgetItem(icon, QString(depth * 2, u' ') + text, this);
        item->setData(FolderRole, target);
        return item;
    };
    QListWidgetItem *current = add(open, QStringLiteral("/"), walked, 0);
    int depth = 1;
    for (const QString &part : parts) {
        // The root already ends in "/", so this avoids "//home". For "/home/ann" the rows lead to
        // "/", "/home" and "/home/ann" at depths 0, 1 and 2, with the sub-folders at 3.
        walked = walked.endsWith(u'/') ? walked + part : walked + u'/' + part;
        current = add(open, part, walked, depth++);
    }
    for (const QString &child : children)
        add(closed, child, walked.endsWith(u'/') ? walked + child : walked + u'/' + child, depth);
    setCurrentItem(current);
    scrollToItem(current);
    // Opening the same folder again refreshes its rows but sends no signal.
    if (changed)
        emit pathChanged(path_);
    return true;
}

void FolderListBox::openCurrent()
{
    if (currentItem())
        setPath(FolderOf(currentItem()));
}

void FolderListBox::keyPressEvent(QKeyEvent *event)
{
    // These keys open the row whether or not the cursor-key option is on; other keys keep the
    // list's own handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        openCurrent();
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

} // namespace tallivor
