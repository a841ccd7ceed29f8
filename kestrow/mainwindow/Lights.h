#pragma once
// The pictures of the main window's lights: 0..4 progress frames, 5 ready, 6 busy.
#include <QPixmap>

namespace kestrow {

constexpr int LightsFrames = 5;
constexpr int ReadyPicture = 5;
constexpr int BusyPicture = 6;

// Picture `index`, `size` logical pixels high, drawn for a screen of the
// given device pixel ratio.
QPixmap LightsPicture(int index, int size, qreal devicePixelRatio = 1.0);

} // namespace kestrow
