#pragma once
// The area under the tab strip: the Zip page's boxes lie on it directly; the
// UnZip and About panels are laid over it. The UnZip panel ends just above
// the box that stays visible on both pages (Advanced); the About panel covers it too.
#include <QWidget>

namespace kestrow {

class OptionPages : public QWidget {
    Q_OBJECT
public:
    explicit OptionPages(QWidget *parent = nullptr) : QWidget(parent) {}

    void setOverlays(QWidget *unzipPanel, QWidget *aboutPanel, QWidget *sharedBox)
    {
        unzip_ = unzipPanel;
        about_ = aboutPanel;
        shared_ = sharedBox;
        placeOverlays();
    }
    void placeOverlays();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *unzip_ = nullptr;
    QWidget *about_ = nullptr;
    QWidget *shared_ = nullptr;
};

} // namespace kestrow
