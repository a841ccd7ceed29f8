/*
 * Shows help pages from local HTML files in a single reused window. Help() hands out the service
 * held in the slot; the window service turns a topic number into a page path and passes it to
 * showPage, which creates the window at need, loads the page and brings it to the front.
 */
#include "platform/HelpService.h"
#include "platform/ServiceSlot.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>

namespace platform {

namespace {
ServiceSlot<HelpService, WindowHelpService> slot;
// Goes back to null by itself when the window is deleted on closing, so the next request builds a
// new one.
QPointer<QTextBrowser> helpWindow;
} // namespace

HelpService &Help() { return slot.get(); }

void SetHelpService(HelpService *service) { slot.set(service); }

QString HelpTopicPath(const QString &helpFolder, int topic)
{
    return QDir(helpFolder).filePath(QStringLiteral("topic-%1.html").arg(topic));
}

QString HelpContentsPath(const QString &helpFolder)
{
    return QDir(helpFolder).filePath(QStringLiteral("index.html"));
}

void WindowHelpService::showTopic(const QString &helpFolder, int topic)
{
    const QString page = HelpTopicPath(helpFolder, topic);
    // A topic without a page of its own opens the contents page instead.
    showPage(QFileInfo::exists(page) ? page : HelpContentsPath(helpFolder));
}

void WindowHelpService::showContents(const QString &helpFolder) { showPage(HelpContentsPath(helpFolder)); }

void WindowHelpService::showPage(const QString &path)
{
    if (!helpWindow) {
        helpWindow = new QTextBrowser;
        helpWindow->setAttribute(Qt::WA_DeleteOnClose);
        helpWindow->setObjectName(QStringLiteral("HelpWindow"));
        helpWindow->setOpenLinks(true);
        helpWindow->resize(560, 480);
        helpWindow->setAccessibleName(QStringLiteral("Help"));
        // Esc closes the help window as it closes a dialog.
        QObject::connect(new QShortcut(QKeySequence(Qt::Key_Escape), helpWindow), &QShortcut::activated,
                         helpWindow.data(), &QWidget::close);
    }
    // The page is loaded first, since the window title comes from the document.
    helpWindow->setSource(QUrl::fromLocalFile(path));
    const QString title = helpWindow->documentTitle();
    helpWindow->setWindowTitle(title.isEmpty() ? QStringLiteral("Help") : title);
    helpWindow->show();
    helpWindow->raise();
    helpWindow->activateWindow();
}

} // namespace platform
