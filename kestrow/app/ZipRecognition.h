#pragma once
// Whether a file is a zip file by what it holds, not by its name: a .jar,
// .docx, .odt, .epub or .apk is one, and so is a zip renamed by hand.
#include <QString>

namespace kestrow {

// True when the file begins with a local header or the split signature, or
// ends with an end of central directory record (after an archive comment
// that reaches exactly to the end, as the format lays it out).
bool IsZipByContent(const QString &path);

// True for the first of 7-Zip's volumes of a zip file ("name.zip.001").
bool IsFirstZipVolumeName(const QString &fileName);

} // namespace kestrow
