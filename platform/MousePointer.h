#pragma once
// The program-wide mouse pointer: the hourglass during long work and the
// normal pointer on every way out. Setting the hourglass twice is harmless,
// and one call brings the normal pointer back.

namespace platform {

void ShowHourglass();
void ShowNormalPointer();
bool HourglassShown();

} // namespace platform
