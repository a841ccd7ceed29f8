/*
 * Builds a dialog with an empty list and an OK button; the caller fills lstByteExt with the lines.
 * The constructor picks the font and the size, and each showing places the window again and puts
 * the focus on OK.
 */
#include "tallivor/frmByteList.h"

#include "platform/Twips.h"

#include <QFontDatabase>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tallivor {

frmByteList::frmByteList(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmByteList"));
    setWindowTitle(QStringLiteral("Tallivor Extension List"));
    lstByteExt = new QListWidget(this);
    lstByteExt->setObjectName(QStringLiteral("lstByteExt"));
    lstByteExt->setAccessibleName(QStringLiteral("Extensions by bytes"));
    QFont font(QStringLiteral("Courier New"));
    font.setPointSizeF(8.25);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    // QFontInfo describes the font really found, not the one asked for, so a proportional
    // substitute is noticed here.
    if (!QFontInfo(font).fixedPitch()) {
        // No Courier New here: the system's fixed-width font keeps the columns.
        const qreal size = font.pointSizeF();
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // The system font brings its own size, so the size asked for above is put back.
        font.setPointSizeF(size);
    }
    lstByteExt->setFont(font);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lstByteExt, 1);
    layout->addWidget(cmdOK, 0, Qt::AlignHCenter);
    platform::FixSizeInTwips(this, 9015, 5580);
}

void frmByteList::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    platform::PlaceOnScreen(this, 2, 3);
    // With the focus on the button, Enter or Space closes the list at once.
    cmdOK->setFocus();
}

} // namespace tallivor
