#pragma once
// Whether the desktop offers a mail route, found once per process off the
// window's thread: the look-up (the portal on the bus, else xdg-mime, which
// starts some forty processes) no longer delays the start, and an auto-run
// that ends by itself does not make it at all.
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace kestrow {

class MailRouteLookup {
public:
    // `route` answers whether a mail route exists; it runs on a pool thread.
    explicit MailRouteLookup(std::function<bool()> route);

    // The one of the program (MailRouteAvailable).
    static MailRouteLookup &Shared();

    // Enables `box` when the mail helper is in `programFolder` and the route
    // exists: at once when that is known, else once the look-up (started
    // now, the first time) has answered on the window's thread. A box gone
    // by then is left alone.
    void EnableWhenFound(QWidget *box, const QString &programFolder);
    // The same for a box reached through `enable`: it runs when the route
    // exists and `owner` (the window holding the box) is still there.
    void EnableWhenFound(QObject *owner, std::function<void()> enable, const QString &programFolder);
    // The answer, once there is one.
    std::optional<bool> Known() const { return known_; }

private:
    void Answered(bool available);

    std::function<bool()> route_;
    std::optional<bool> known_;
    bool running_ = false;
    struct Waiting {
        QPointer<QObject> owner;
        std::function<void()> enable;
    };
    QList<Waiting> waiting_;
};

} // namespace kestrow
