#pragma once
// The two events both engines raise while an action runs. Each carries a
// status text, a percentage and a cancel flag the handler may set to true.
// Connect with a direct connection (the default within one thread).
#include "zipengine/EventThrottle.h"

#include <QObject>
#include <QString>

namespace zipengine {

class EngineEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool CancelRequested() const { return cancelled_; }

signals:
    // The item being worked on. Texts that begin with "I" name an item at
    // work with its own percentage ("Including a.txt", "Inflating a.txt",
    // "Inspecting a.txt"); other texts are notices about an item (skipped,
    // refused, replaced) with percentage 0.
    void ItemStatus(const QString &text, int percent, bool &cancel);
    // The whole action: its text and its percentage done.
    void Progress(const QString &text, int percent, bool &cancel);

protected:
    void StartEvents();
    // Raise when due (percentage moved or 50 ms passed); a notice always.
    void RaiseItem(const QString &text, int percent, bool always = false);
    void RaiseProgress(const QString &text, int percent, bool always = false);

    bool cancelled_ = false;

private:
    void LetWindowEventsRun();

    qint64 windowEventsRan_ = -1;  // when pending window events last ran (coarse ms); -1 not yet
    EventThrottle itemThrottle_;
    EventThrottle progressThrottle_;
};

} // namespace zipengine
