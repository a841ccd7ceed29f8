/*
 * Builds and runs a modal page of three fixed paragraphs on repairing zip files, with an icon and
 * one OK button. The constructor lays everything out and fixes the window's size, so that
 * showEvent can centre it from width() and height() as they stand. ShowHelpFix is the way in: it
 * closes an earlier window, found by object name, and then blocks until the new one is dismissed.
 * No result is passed on, since the page asks nothing.
 */
#include "kestrow/operations/frmHelpFix.h"

#include "kestrow/mainwindow/WindowParents.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace kestrow {

namespace {
// Wrapping makes a paragraph's height depend on its width; the height calculation at the end of
// the constructor relies on this.
QLabel *TextLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}
} // namespace

frmHelpFix::frmHelpFix(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    // ShowHelpFix searches the open windows for exactly this name, so the two strings must change
    // together.
    setObjectName(QStringLiteral("frmHelpFix"));
    setWindowTitle(QStringLiteral("Repairing Damager Zip Files"));
    setModal(true);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    // Set along with the white background: under a dark desktop theme the inherited text colour
    // could be too light to read on it.
    white.setColor(QPalette::WindowText, Qt::black);
    setPalette(white);

    imgIcon = new QLabel(this);
    imgIcon->setObjectName(QStringLiteral("imgIcon"));
    // An application without a window icon gets the style's information icon, so the label is not
    // left empty.
    const QIcon icon = QApplication::windowIcon().isNull() ? style()->standardIcon(QStyle::SP_MessageBoxInformation)
                                                           : QApplication::windowIcon();
    imgIcon->setPixmap(icon.pixmap(32, 32));
    imgIcon->setAlignment(Qt::AlignTop);

    lblFix1 = TextLabel(QStringLiteral("lblFix1"),
                        QStringLiteral("Kestrow contains routines which will attempt to rebuild the header and structure "
                                       "of a damaged zip file. If, during an unzip operation, the zip file cannot be read "
                                       "a window appears allowing you to start the 'fix' if required."),
                        this);
    lblFix2 = TextLabel(QStringLiteral("lblFix2"),
                        QStringLiteral("You can also run it on any zip file by setting the option in the Advanced window "
                                       "and attempting an unzip operation on the file. If you find that an existing zip "
                                       "file which you are trying to update is corrupted, you can use this option to "
                                       "attempt to fix it."),
                        this);
    lblFix3 = TextLabel(QStringLiteral("lblFix3"),
                        QStringLiteral("Note: Kestrow makes a copy of the original file during the process, and only "
                                       "replaces the original with this file if the fix is successful."),
                        this);

    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdOK->setAutoDefault(true);
    // OK is the cancel button too: Escape closes the window as well.
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    auto *texts = new QVBoxLayout;
    texts->addWidget(lblFix1);
    texts->addWidget(lblFix2);
    texts->addWidget(lblFix3);
    auto *top = new QHBoxLayout;
    top->addWidget(imgIcon);
    top->addLayout(texts, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    // The height the wrapped paragraphs take at the fixed width (the size
    // hint's height is for a wider window and cuts lines off).
    setFixedWidth(460);
    // The width passed here must equal the fixed width above, or the height would be worked out
    // for different line breaks.
    setFixedHeight(layout->hasHeightForWidth() ? layout->totalHeightForWidth(460) : sizeHint().height());
}

void frmHelpFix::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (const QScreen *screen = this->screen()) {
        const QRect area = screen->geometry();
        // The screen's own origin is added so that the window stays on its monitor: on one 1920
        // wide starting at x = 1920, the left edge is 1920 + (1920 - 460) / 2 = 2650.
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

void ShowHelpFix()
{
    // This runs before the new window exists, which would otherwise match the name and be closed
    // too.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("frmHelpFix"))
            window->close();
    frmHelpFix help(LoadedMainWindowWidget());
    help.exec();
}

} // namespace kestrow
