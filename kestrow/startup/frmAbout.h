#pragma once
// The splash window shown while Kestrow starts.
#include <QWidget>

class QLabel;

namespace kestrow {

class frmAbout : public QWidget {
    Q_OBJECT
public:
    explicit frmAbout(QWidget *parent = nullptr);
    QLabel *picLogo;
    // Keeps the splash above every other window, or lets it go.
    void SetTopmost(bool topmost);
};

// The splash's picture, drawn rather than shipped as a file: `width` logical
// pixels wide, for a screen of the given device pixel ratio.
QPixmap SplashPicture(qreal devicePixelRatio = 1.0, int width = 340);

} // namespace kestrow
