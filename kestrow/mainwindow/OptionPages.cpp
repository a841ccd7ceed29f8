/*
 * Refits the two panels whenever the overlays are set or the area is resized; about_ is raised
 * last and so lies over unzip_.
 */
#include "kestrow/mainwindow/OptionPages.h"

namespace kestrow {

void OptionPages::placeOverlays()
{
    if (!unzip_ || !about_ || !shared_)
        return;
    // A shared box at y 300 gives the UnZip panel a height of 298; qMax stops a negative height.
    const int sharedTop = shared_->geometry().top() - 2;
    unzip_->setGeometry(0, 0, width(), qMax(0, sharedTop));
    about_->setGeometry(0, 0, width(), height());
    unzip_->raise();
    about_->raise();
}

void OptionPages::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

} // namespace kestrow
