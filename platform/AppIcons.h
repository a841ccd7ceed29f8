#pragma once
// The suite's application icons, drawn in code from the same shapes as the
// scalable icons installed in the hicolor theme (share/icons/), at every size
// a window decoration or task bar asks for, sharp at any device pixel ratio.
#include <QIcon>

namespace platform {

enum class AppIconKind { Kestrow, Tallivor, VNStampo };

QIcon AppIcon(AppIconKind kind);

} // namespace platform
