#pragma once
// Installs the hooks that the File Selector, the Search window, drag and drop
// and the hint windows answer for the main window and the operation driver.
namespace kestrow {

void InstallSelectionHooks();

} // namespace kestrow
