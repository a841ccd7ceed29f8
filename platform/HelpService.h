#pragma once
// The help service: numbered topics shown as HTML pages in the program's
// help window, or recorded by tests (platform_ui).
#include <QString>

namespace platform {

// Numbered help topics, shipped as HTML pages: topic N is "<folder>/topic-N.html",
// the contents page "<folder>/index.html".
class HelpService {
public:
    virtual ~HelpService() = default;
    virtual void showTopic(const QString &helpFolder, int topic) = 0;
    virtual void showContents(const QString &helpFolder) = 0;
};

HelpService &Help();
void SetHelpService(HelpService *service);

QString HelpTopicPath(const QString &helpFolder, int topic);
QString HelpContentsPath(const QString &helpFolder);

// Shows the pages in one help window of the program.
class WindowHelpService : public HelpService {
public:
    void showTopic(const QString &helpFolder, int topic) override;
    void showContents(const QString &helpFolder) override;
private:
    void showPage(const QString &path);
};

} // namespace platform
