#include "Unprivileged.h"

#include <QDeadlineTimer>
#include <QFile>

#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

bool RunUnprivileged(const std::function<QByteArray()> &work, QByteArray *result, QString *why)
{
    if (geteuid() != 0) {
        *result = work();
        return true;
    }
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        *why = QStringLiteral("no pipe");
        return false;
    }
    const pid_t child = fork();
    if (child < 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        *why = QStringLiteral("cannot fork");
        return false;
    }
    if (child == 0) {
        close(pipeEnds[0]);
        const bool dropped = setgroups(0, nullptr) == 0 && setgid(NobodyId) == 0 && setuid(NobodyId) == 0
                          && getuid() == NobodyId && geteuid() == NobodyId;
        const QByteArray output = dropped ? QByteArray("R") + work() : QByteArray("S");
        for (qsizetype done = 0; done < output.size();) {
            const ssize_t n = write(pipeEnds[1], output.constData() + done, size_t(output.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
        _exit(0);
    }
    close(pipeEnds[1]);
    QByteArray output;
    QDeadlineTimer deadline(20000);
    for (;;) {
        pollfd ready{pipeEnds[0], POLLIN, 0};
        if (poll(&ready, 1, int(std::max<qint64>(deadline.remainingTime(), 0))) <= 0)
            break;
        char buffer[4096];
        const ssize_t n = read(pipeEnds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        output.append(buffer, n);
    }
    close(pipeEnds[0]);
    const bool late = deadline.hasExpired();
    if (late)
        kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    if (late) {
        *why = QStringLiteral("the unprivileged child did not answer within 20 s");
        return false;
    }
    if (!output.startsWith('R')) {
        *why = QStringLiteral("cannot become the user nobody");
        return false;
    }
    *result = output.mid(1);
    return true;
}

bool OpenToEveryone(const QString &folder)
{
    return chmod(QFile::encodeName(folder).constData(), 0755) == 0;
}

} // namespace testsupport
