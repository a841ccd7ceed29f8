/*
 * Hooks() builds one shared hook set at its first call.
 */
#include "kestrow/app/MainWindowHooks.h"

namespace kestrow {

MainWindowHooks &Hooks()
{
    static MainWindowHooks hooks;
    return hooks;
}

} // namespace kestrow
