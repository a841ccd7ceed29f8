#pragma once
// Files that a killed run of the engines leaves behind: the zip engine's work
// files "_zXXXXXX" (in the work folder and beside the archive) and the unzip
// engine's partial files ".~kw..." in the folders it writes to, and the
// spanning's work folders "kw-span-XXXXXX" in the temporary folder (with the
// files in them). Each is held under an flock while a running engine owns it,
// so one that nobody holds, of this user, with exactly such a name, is a
// left-over that may go.
#include <QString>

namespace zipengine {

enum class LeftOverKind { WorkFile, PartialFile, SpanWorkFolder };

// Whether `name` is one the engines give to files of that kind.
bool IsLeftOverName(LeftOverKind kind, const QByteArray &name);

// Removes the left-overs of that kind in the open folder `folderFd`; returns
// how many went. A work file kept for the user's recovery (made read-only
// when it is kept) stays.
int RemoveLeftOvers(int folderFd, LeftOverKind kind);
int RemoveLeftOvers(const QString &folder, LeftOverKind kind);

} // namespace zipengine
