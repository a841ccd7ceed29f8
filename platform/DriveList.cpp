#include "platform/DriveList.h"

#include <QDir>

namespace platform {

DriveList::DriveList(QWidget *parent) : QComboBox(parent)
{
    // The window gives the list its width: a long place (a deep home folder)
    // is cut in the list, not allowed to widen the window past the screen.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(12);
    setPlaces(ListPlaces());
    setDrive(QDir::currentPath());  // the place of the program's current folder
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_)
            emit driveChanged();
    });
}

void DriveList::setPlaces(const QList<Place> &places)
{
    const QString current = count() > 0 ? drive() : QString();
    filling_ = true;  // a new list of places is not a drive change
    places_ = places;
    clear();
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

Place DriveList::place() const
{
    const int index = currentIndex();
    if (index < 0)
        return PlaceOf(QStringLiteral("/"), places_);
    const QString root = itemData(index).toString();
    for (const Place &place : places_) {
        if (place.root == root)
            return place;
    }
    return Place{root, itemText(index), QString(), false};
}

void DriveList::setDrive(const QString &path)
{
    const int index = findData(PlaceOf(path, places_).root);
    if (index >= 0)
        setCurrentIndex(index);
}

} // namespace platform
