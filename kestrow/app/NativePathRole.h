#pragma once
// The item data role where a list row keeps the path (or name) of its file as
// the file system names it, when its text (for show) does not give those
// bytes back: a name that is not UTF-8 is shown with U+FFFD.
namespace kestrow {

constexpr int NativePathRole = 0x0100 + 1;  // Qt::UserRole + 1

} // namespace kestrow
