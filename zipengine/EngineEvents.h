#pragma once
// The two events both engines raise while an action runs, and the cancel
// flag. An action may run on a thread other than the one the engine lives
// in (a job): the events then reach handlers on the engine's thread queued,
// in order, and a question the engine asks is asked on the engine's thread
// while the action waits for the answer (AskOnOwnThread).
#include "zipengine/EventThrottle.h"

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>

namespace zipengine {

class EngineEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool CancelRequested() const { return cancelled_.load(std::memory_order_relaxed); }
    // Stops the action under way at its next check (zip result 9, unzip 40);
    // safe from any thread. The next action starts uncancelled.
    void RequestCancel() { cancelled_.store(true, std::memory_order_relaxed); }

signals:
    // The item being worked on. Texts that begin with "I" name an item at
    // work with its own percentage ("Including a.txt", "Inflating a.txt",
    // "Inspecting a.txt"); other texts are notices about an item (skipped,
    // refused, replaced) with percentage 0.
    void ItemStatus(const QString &text, int percent);
    // The whole action: its text and its percentage done.
    void Progress(const QString &text, int percent);

protected:
    void StartEvents();
    // Raise when due (percentage moved or 50 ms passed); a notice always.
    void RaiseItem(const QString &text, int percent, bool always = false);
    void RaiseProgress(const QString &text, int percent, bool always = false);

    // Runs `ask` (which emits a question signal whose handler answers through
    // a reference) on the thread the engine lives in: directly when the
    // action runs there, else the action waits while that thread runs it.
    // Once a Cancel is asked for, nothing more is asked (checked on that
    // thread, just before): false then, and the action ends.
    template <typename Ask>
    bool AskOnOwnThread(Ask &&ask)
    {
        bool asked = false;
        const auto askUnlessCancelled = [&] {
            if (CancelRequested())
                return;
            asked = true;
            ask();
        };
        if (QThread::currentThread() == thread())
            askUnlessCancelled();
        else
            QMetaObject::invokeMethod(this, askUnlessCancelled, Qt::BlockingQueuedConnection);
        return asked;
    }

    std::atomic<bool> cancelled_ {false};

private:
    EventThrottle itemThrottle_;
    EventThrottle progressThrottle_;
};

} // namespace zipengine
