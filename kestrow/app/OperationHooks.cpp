/*
 * OperationHandOver() returns one shared hook set, built on first use.
 */
#include "kestrow/app/OperationHooks.h"

namespace kestrow {

OperationHooks &OperationHandOver()
{
    static OperationHooks hooks;
    return hooks;
}

} // namespace kestrow
