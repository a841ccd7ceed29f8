// The one helper of the shared set that reaches a window service.
#include "kestrow/app/SharedHelpers.h"

#include "platform/WindowRaise.h"

namespace kestrow {

bool ActivateAppWindow(const QString &title) { return platform::RaiseRunningWindow(title); }

} // namespace kestrow
