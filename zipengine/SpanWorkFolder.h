#pragma once
// The folder "kw-span-XXXXXX" in the temporary folder where a spanned write
// builds (or joins) the whole archive before it goes out as parts. It is held
// under an flock for as long as this object lives, so that a later run tells
// it from one a killed run left behind (see LeftOvers.h), and it is removed
// with its files at the end.
#include <QString>

namespace zipengine {

class SpanWorkFolder {
public:
    explicit SpanWorkFolder(const QString &parent);
    ~SpanWorkFolder();
    SpanWorkFolder(const SpanWorkFolder &) = delete;
    SpanWorkFolder &operator=(const SpanWorkFolder &) = delete;

    bool IsValid() const { return fd_ >= 0; }
    QString FilePath(const QString &name) const { return path_ + u'/' + name; }

private:
    QString path_;
    int fd_ = -1;
};

} // namespace zipengine
