#pragma once
// The operation driver: pressing cmdDoZip runs the operation its caption names.
namespace kestrow {

// Puts the driver behind the main window's action button and connects the
// option interlocks of the operations. Safe to call again for a new window;
// a RunOperation hook installed before is kept.
void InstallOperationHooks();

// One run of the driver (what cmdDoZip's click does).
void RunOperation();

} // namespace kestrow
