#pragma once
// The folder one repair works in: "~VNKWFIX-XXXXXX" in the (shared)
// temporary folder, made new for each run (mkdtemp: never a folder that was
// there, whoever made it) and flocked while the repair runs. It holds the
// repair copy "~VNKWFIX.ZIP" and the work files of the repair passes, and
// goes with all it holds when the repair ends. Before a new one is made, the
// folders of killed repairs (this user's, held by no running repair) are
// removed.
#include <QString>

namespace zipengine {

class RepairFolder {
public:
    explicit RepairFolder(const QString &parent);
    ~RepairFolder();
    RepairFolder(const RepairFolder &) = delete;
    RepairFolder &operator=(const RepairFolder &) = delete;

    bool Made() const { return fd_ >= 0; }
    QString Path() const { return path_; }
    // The repair copy's path in the folder.
    QString CopyPath() const;

private:
    QString path_;
    int fd_ = -1;
};

// Removes the repair folders in `parent` that no running repair holds; how many went.
int RemoveRepairLeftOvers(const QString &parent);

} // namespace zipengine
