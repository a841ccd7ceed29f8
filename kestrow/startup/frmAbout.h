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

// The splash's picture, drawn rather than shipped as a file.
QPixmap SplashPicture();

} // namespace kestrow
