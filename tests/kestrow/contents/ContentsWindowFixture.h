#pragma once
// The main window with the operation driver and the contents window's hooks,
// and a way to act inside the contents window while it is shown modally.
#include "OperationFixture.h"

#include "kestrow/contents/ContentsHooks.h"
#include "kestrow/contents/frmExpand.h"
#include "kestrow/selection/SelectionHooks.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

class ContentsWindowFixture : public OperationFixture {
public:
    ContentsWindowFixture()
    {
        kestrow::InstallSelectionHooks();  // the selection list hands kind 2 to the contents window
        kestrow::InstallContentsHooks();
    }

    // The window in Un-Zip mode on the zip file `name` of the source folder.
    kestrow::frmKestrow &openOn(const QString &name)
    {
        kestrow::frmKestrow &w = openWithDriver();
        kestrow::InstallSelectionHooks();
        kestrow::InstallContentsHooks();
        w.SourceSpec->setEditText(name);
        return w;
    }

    // Presses Browse and runs `act` once the contents window has read its zip
    // file (or `whenShown` at once when the reading is not waited for). True
    // when `act` ran; a window still open after 5 seconds is closed.
    bool browse(const std::function<void(kestrow::frmExpand &)> &act, bool waitForReading = true)
    {
        bool ran = false;
        auto *timer = new QTimer;
        QElapsedTimer clock;
        clock.start();
        QObject::connect(timer, &QTimer::timeout, timer, [&] {
            kestrow::frmExpand *window = kestrow::ContentsWindowIfLoaded();
            if (clock.elapsed() > 5000) {
                timer->stop();
                if (window)
                    window->close();
                return;
            }
            if (!window || !window->isVisible())
                return;
            if (waitForReading && (window->WaitLabel->isVisible() || !window->cmdExpCancel->isEnabled()))
                return;
            timer->stop();
            ran = true;
            act(*window);
        });
        timer->start(5);
        QTest::mouseClick(kestrow::MainWindow().ZTargLab, Qt::LeftButton);
        delete timer;
        return ran;
    }

    static QStringList listed(const kestrow::frmExpand &window) { return window.ListedItems(); }

    static QModelIndex row(const kestrow::frmExpand &window, const QString &item)
    {
        const int at = int(window.ListedItems().indexOf(item));
        return at < 0 ? QModelIndex() : window.ExpList->model()->index(at, 0);
    }

    // Clicks an item as the user does (with Ctrl: adds it to the selection).
    static bool click(kestrow::frmExpand &window, const QString &item, Qt::KeyboardModifiers keys = {})
    {
        const QModelIndex index = row(window, item);
        if (!index.isValid())
            return false;
        window.ExpList->scrollTo(index);
        QTest::mouseClick(window.ExpList->viewport(), Qt::LeftButton, keys,
                          window.ExpList->visualRect(index).center());
        return true;
    }

    static QStringList selected(const kestrow::frmExpand &window)
    {
        QStringList items;
        for (const QModelIndex &index : window.ExpList->selectionModel()->selectedIndexes())
            items << index.data().toString();
        items.sort();
        return items;
    }
};
