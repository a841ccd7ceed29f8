#pragma once
// Small helpers for the re-dating tests: the time stamps of their files and a
// time zone rule for the length of a test.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

namespace testfiles {

struct Times {
    std::time_t access = -1;
    std::time_t modification = -1;
    bool readOnly = false;
};

inline Times TimesOf(const QString &path)
{
    struct stat st {};
    if (stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {st.st_atim.tv_sec, st.st_mtim.tv_sec, (st.st_mode & S_IWUSR) == 0};
}

// Gives the file both times (seconds since the epoch).
inline bool SetTimes(const QString &path, std::time_t seconds)
{
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    return utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// A time zone rule for the duration of a test: central European time with its daylight rule.
class ZoneRule {
public:
    explicit ZoneRule(const char *rule)
    {
        const char *old = std::getenv("TZ");
        hadOld_ = old != nullptr;
        if (hadOld_)
            old_ = old;
        setenv("TZ", rule, 1);
        tzset();
    }
    ~ZoneRule()
    {
        if (hadOld_)
            setenv("TZ", old_.constData(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ZoneRule(const ZoneRule &) = delete;
    ZoneRule &operator=(const ZoneRule &) = delete;

private:
    bool hadOld_ = false;
    QByteArray old_;
};

inline const char *const CentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

} // namespace testfiles
