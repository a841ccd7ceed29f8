#pragma once
// Test folders that go whole at the end, also when they hold what QDir cannot
// remove: names that are not UTF-8 (a QString cannot name them) and trees
// deeper than PATH_MAX.
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// Removes `folder` and everything below it (rm -rf, which walks by file
// descriptors). False when something is left.
bool RemoveTree(const QString &folder);

// A temporary folder that RemoveTree removes when it goes out of scope.
class ScratchDir : public QTemporaryDir {
public:
    ~ScratchDir() { RemoveTree(path()); }
};

// Removes a folder made elsewhere (a fixture's sub-folder) when it goes out of scope.
struct RemovedWhole {
    QString folder;
    ~RemovedWhole() { RemoveTree(folder); }
};

} // namespace testsupport
