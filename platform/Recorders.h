#pragma once
// Stand-ins for the platform services that record what the program asked and
// give scripted answers. Tests install them with RecordedServices.
#include "platform/HelpService.h"
#include "platform/Launcher.h"
#include "platform/MessageService.h"
#include "platform/PrintService.h"

#include <QList>
#include <QStringList>
#include <functional>

namespace platform {

class RecordingMessageService : public MessageService {
public:
    MessageAnswer ask(const MessageRequest &request) override;
    // Answers given in order; when they run out, `fallback` answers.
    QList<MessageAnswer> answers;
    MessageAnswer fallback = MessageAnswer::OK;
    // Runs while the message is "shown" (tests use it to act during a question).
    std::function<void(const MessageRequest &)> onAsk;
    QList<MessageRequest> asked;
    QStringList texts() const;
};

class RecordingLauncher : public Launcher {
public:
    struct Start {
        QString program;
        QStringList arguments;
        QString workingFolder;
    };
    bool startProgram(const QString &program, const QStringList &arguments, const QString &workingFolder) override;
    bool openFolder(const QString &folder) override;
    int handOver(const QString &program, const QStringList &arguments, int waitMs) override;
    QList<Start> started;
    int handOverStatus = 0;  // the answer of a started hand-over
    QStringList openedFolders;
    bool succeed = true;
};

class RecordingHelpService : public HelpService {
public:
    void showTopic(const QString &helpFolder, int topic) override;
    void showContents(const QString &helpFolder) override;
    QList<int> topics;  // 0 stands for the contents page
    QStringList folders;
};

class RecordingPrintService : public PrintService {
public:
    bool printLines(const QString &documentName, const QStringList &lines, const QString &fontFamily,
                    int pointSize, QString *error) override;
    QString documentName;
    QStringList lines;
    QString fontFamily;
    int jobs = 0;
    bool succeed = true;
};

// Installs the recorders for the lifetime of the object.
class RecordedServices {
public:
    RecordedServices();
    ~RecordedServices();
    RecordedServices(const RecordedServices &) = delete;
    RecordedServices &operator=(const RecordedServices &) = delete;
    RecordingMessageService messages;
    RecordingLauncher launcher;
    RecordingHelpService help;
    RecordingPrintService printing;
};

} // namespace platform
