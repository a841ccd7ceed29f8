#pragma once
// Where an entry may be written below the destination folder. Entry names
// from an archive are outside input: names that climb out with "..", name an
// absolute or drive path (also in backslash form), and links that point out
// of the destination are refused, and no file is ever written through a
// link that leads outside.
#include <QString>
#include <QSet>
#include <QStringList>

#include <sys/types.h>

namespace zipengine {

struct EntryPath {
    QStringList folders;  // folders below the destination, in order
    QString fileName;     // empty for a folder entry
    QString refusal;      // why the entry may not be written; empty when it may
    bool controlsReplaced = false;  // control characters of the name became "_"
};

// Checks an entry name; with dropFolders only its last part is kept. A "\"
// separates folders in names from DOS and Windows; in a name made on Unix
// (unixMade) it is a character of the name, as Info-ZIP's unzip keeps it,
// unless the name read with "\" as a separator would be refused.
EntryPath CheckEntryName(const QString &entryName, bool dropFolders, bool unixMade = false);

// Whether a link made in the open folder `linkFolder`, `depth` real folders
// below the destination, with target `linkTarget`, resolves inside the
// destination. The target must be relative, hold no NUL or backslash, climb
// with ".." only at its start and no higher than `depth`, and pass through no
// link (every part of it that exists is a real file or folder): a ".." after
// a name, or a part that is a link, could lead anywhere once the links of the
// archive are in place.
bool LinkStaysInside(int linkFolder, int depth, const QByteArray &linkTarget);

class ExtractFolder {
public:
    // Opens the destination (made when missing); Ok() false when it cannot be.
    explicit ExtractFolder(const QString &destination);
    ~ExtractFolder();
    ExtractFolder(const ExtractFolder &) = delete;
    ExtractFolder &operator=(const ExtractFolder &) = delete;
    bool Ok() const { return root_ >= 0; }

    // Opens (making them) the entry's folders; -1 with errno set, or with
    // `outside` true when a folder on the way leads out of the destination.
    int OpenFolders(const QStringList &folders, bool *outside);
    // A folder the archive holds as an entry of its own: kept by
    // RemoveEmptyMadeFolders even when it is empty.
    void KeepFolder(const QStringList &folders);
    // After a failed extraction: removes the folders made here (the
    // destination's missing parts included) that are still empty, so the
    // failure leaves no empty tree behind. Folders that were there before,
    // or that hold anything, stay.
    void RemoveEmptyMadeFolders();
    // How many real folders below the destination an open folder lies; -1
    // when it is not inside.
    int DepthOf(int folderFd) const;

    // Whether a file or folder `name` may be in the folder at `relative`
    // (below the destination, "/"-joined): false only where this extraction
    // made the folder and placed nothing of that name in it, so the entry's
    // existence check can be left out (a look-up of a missing name in a
    // folder that workers are filling waits on their creations).
    bool MayExist(const QString &relative, const QString &name) const;
    // A name this extraction puts in the folder at `relative`.
    void NotePlaced(const QString &relative, const QString &name);

    QString RootPath() const { return rootPath_; }

private:
    int root_ = -1;
    QString rootPath_;              // the destination's real path
    QStringList madeDestination_;   // missing parts of the destination, deepest last
    QStringList made_;              // folders made below the destination, parents first
    QSet<QString> kept_;
    QSet<QString> madeHere_;         // relative paths of the folders made ("" the destination)
    QSet<size_t> placedInMade_;      // hashes of (folder, name) placed in them
    // Folders whose partial files of a killed run are removed already.
    void CleanOnce(int folderFd, const QString &relative);
    QSet<QString> cleaned_;
};

// A new file in an open folder. A small file is held in memory and written
// at Commit straight under its name when no file of that name exists (made
// with O_EXCL, so nothing is written through a link); a larger one, or one
// that replaces a file, is written under a temporary name and renamed into
// place: an existing file (or link) of the name is replaced, never written
// through, and a failed entry leaves no half file.
class OutputFile {
public:
    OutputFile(int folderFd, const QString &name);
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;
    int Error() const { return error_; }
    bool Write(const char *data, size_t length);
    // Puts the file in place with `mode` and `mtime`; `processUmask` is the
    // process's umask, which a file made at once gets its mode through.
    bool Commit(mode_t mode, time_t mtime, mode_t processUmask);
    void Abandon();

    // Files up to this size are held in memory until Commit.
    static constexpr size_t HeldInMemory = 256 << 10;

private:
    bool OpenTemporary();
    bool WriteOut(int fd, const char *data, size_t length);
    bool Finish(int fd, mode_t mode, time_t mtime, bool setMode = true);

    int folder_;
    QByteArray name_;
    QByteArray temporary_;
    QByteArray held_;  // the data while the file is small
    int fd_ = -1;      // the temporary file, once there is one
    int error_ = 0;
};

} // namespace zipengine
