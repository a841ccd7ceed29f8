#pragma once
// A drive list: the places of this computer (the file system, the home folder,
// mounted volumes), one of them current; at first the place of the program's
// current folder.
#include "platform/Places.h"

#include <QComboBox>

namespace platform {

class DriveList : public QComboBox {
    Q_OBJECT
public:
    explicit DriveList(QWidget *parent = nullptr);

    // Replaces the places shown (tests give their own); keeps the current
    // place when it is still listed. Emits no change.
    void setPlaces(const QList<Place> &places);
    const QList<Place> &places() const { return places_; }

    // The current place and its root folder. An entry added by hand (not in
    // the places) stands for a place with its text as label and its data as root.
    Place place() const;
    QString drive() const { return place().root; }

    // Makes the place that holds `path` current (a change when it differs).
    void setDrive(const QString &path);

signals:
    // The current place changed, by the user or by code (not by a new list of places).
    void driveChanged();

private:
    QList<Place> places_;
    bool filling_ = false;
};

} // namespace platform
