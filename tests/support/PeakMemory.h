#pragma once
// The benchmarks' memory figure: the process's peak resident size so far.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace testsupport {

// VmHWM of /proc/self/status in KB; -1 where it cannot be read.
inline long PeakMemoryKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

} // namespace testsupport
