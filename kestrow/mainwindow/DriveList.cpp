/*
 * Fills a combo box with the platform's places, one row per entry of places_ in the same order,
 * and emits driveChanged when another row is selected, except during a refill.
 */
#include "kestrow/mainwindow/DriveList.h"

#include <QDir>


namespace kestrow {

DriveList::DriveList(QWidget *parent) : QComboBox(parent)
{
    // Both calls come before the connect, so setting up the first selection emits nothing.
    setPlaces(platform::ListPlaces());
    setDrive(QDir::currentPath());  // the place of the program's current folder
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_)
            emit driveChanged();
    });
}

void DriveList::setPlaces(const QList<platform::Place> &places)
{
    const QString current = count() > 0 ? drive() : QString();
    filling_ = true;  // a new list of places is not a drive change
    places_ = places;
    clear();
    // The old selection is found again by its root, as its row may have moved; if the root is
    // gone, the first place is selected.
    int keep = 0;
    for (int i = 0; i < places_.size(); ++i) {
        addItem(places_[i].label, places_[i].root);
        if (places_[i].root == current)
            keep = i;
    }
    if (!places_.isEmpty())
        setCurrentIndex(keep);
    filling_ = false;
}

platform::Place DriveList::place() const
{
    const int index = currentIndex();
    if (index < 0 || index >= places_.size())
        return platform::PlaceOf(QStringLiteral("/"), places_);
    return places_[index];
}

void DriveList::setDrive(const QString &path)
{
    const platform::Place target = platform::PlaceOf(path, places_);
    for (int i = 0; i < places_.size(); ++i) {
        if (places_[i].root == target.root) {
            setCurrentIndex(i);
            return;
        }
    }
}

} // namespace kestrow
