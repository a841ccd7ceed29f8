#pragma once
// The program's picture: a small bar chart with the program's name, drawn in
// code so that it scales with the window.
#include <QWidget>

namespace tallivor {

class TallivorPicture : public QWidget {
    Q_OBJECT
public:
    explicit TallivorPicture(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {160, 120}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tallivor
