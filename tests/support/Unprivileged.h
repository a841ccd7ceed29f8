#pragma once
// Runs a piece of a test without privileges: tests that check what happens to
// a user without the right to read or write something must also run where the
// suite runs as root (CI does), where such rights never stop anything.
#include <QByteArray>
#include <QString>
#include <functional>

namespace testsupport {

// The user and group that work runs as when the test runs as root.
constexpr unsigned NobodyId = 65534;

// Runs `work` and gives back what it returned: as root in a forked child
// that has become the user nobody, else right here. The child must hold
// nothing but plain data from the parent. False (with the reason in `why`)
// when the child could not drop its rights or did not answer within 20 s.
bool RunUnprivileged(const std::function<QByteArray()> &work, QByteArray *result, QString *why);

// Lets the user nobody into a test's folder (QTemporaryDir makes it private).
bool OpenToEveryone(const QString &folder);

} // namespace testsupport
