#pragma once
// The one message for a part of Kestrow that is not built yet: a hook without
// an owner answers the user with it instead of doing nothing.
#include <QString>

namespace kestrow {

// "<part> is not available in this version of Kestrow." (exclamation, OK, title "Kestrow").
void ReportNotAvailable(const QString &part);

// A hook's stand-in that reports `part` and gives `result`.
template <typename Result, typename... Args>
auto NotAvailable(const char *part, Result result)
{
    return [part, result](Args...) {
        ReportNotAvailable(QString::fromUtf8(part));
        return result;
    };
}

template <typename... Args>
auto NotAvailable(const char *part)
{
    return [part](Args...) { ReportNotAvailable(QString::fromUtf8(part)); };
}

} // namespace kestrow
