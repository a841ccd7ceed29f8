#pragma once
// When the present desktop session began, for the back-up of the files
// changed during it: the login time of the logind session when logind tells
// it (XDG_SESSION_ID), else the first start of Kestrow since the user's
// runtime folder was made (it lives as long as the login) or, without one,
// since the machine booted; a marker file keeps that first start.
#include <QDateTime>
#include <QString>
#include <functional>

namespace kestrow {

struct SessionStartSources {
    // The login time from logind, invalid when unknown.
    std::function<QDateTime()> loginTime;
    // The folder of the marker file and the time the machine booted.
    QString markerFolder;
    QDateTime bootTime;
    static SessionStartSources FromSystem();
};

// Notes Kestrow's start in the marker (a marker older than the boot is renewed).
void NoteProgramStart(const SessionStartSources &sources = SessionStartSources::FromSystem());
QDateTime SessionStart(const SessionStartSources &sources = SessionStartSources::FromSystem());

// The session start the program uses: SessionStart() unless a provider was
// installed (tests give their own moment); nullptr restores SessionStart().
QDateTime CurrentSessionStart();
void SetSessionStartProvider(std::function<QDateTime()> provider);

// The SourceSpec text that stands for the files changed during this
// session: it ends in "(Changed files)" (letter case aside).
bool IsChangedFilesSpec(const QString &spec);

} // namespace kestrow
