/*
 * Stores a help topic number on a widget as a dynamic property and finds the topic for a widget by
 * walking up its parents. AssignHelpTopics gives the main window's controls their numbers.
 */
#include "kestrow/mainwindow/HelpTopics.h"

#include "kestrow/mainwindow/frmKestrow.h"
#include "kestrow/app/ProgramState.h"
#include "platform/HelpService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVariant>

namespace kestrow {

namespace {
const char *const TopicProperty = "helpTopic";
}

void SetHelpTopic(QWidget *widget, int topic) { widget->setProperty(TopicProperty, topic); }

int HelpTopicOf(const QWidget *widget)
{
    // A widget without the property reads as 0, so the search moves on to its parent. It ends
    // after the first window has been checked; otherwise a dialog without a topic would take one
    // from the window that owns it.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const int topic = w->property(TopicProperty).toInt();
        if (topic > 0)
            return topic;
        if (w->isWindow())
            break;
    }
    return 0;
}

void ShowHelpTopic(int topic)
{
    // Zero means no topic, so a result of HelpTopicOf can be passed on unchecked.
    if (topic > 0)
        platform::Help().showTopic(App().HelpFolder, topic);
    else
        ShowHelpContents();
}

void ShowHelpContents() { platform::Help().showContents(App().HelpFolder); }

void AssignHelpTopics(frmKestrow *w)
{
    const std::pair<QWidget *, int> topics[] = {
        {w->SourceSpec, 139}, {w->cmdList, 137},     {w->SourceDrive, 142}, {w->SourceDir, 140},
        {w->SourceFile, 144}, {w->ZipFile, 165},     {w->ZTargLab, 131},    {w->ZipDrive, 143},
        {w->ZipDir, 141},     {w->RestoreDir, 167},  {w->ExtractNewer, 166}, {w->CreateTF, 168},
        {w->CTFName, 169},    {w->VirusScan, 170},   {w->cmdDoZip, 138},    {w->ZSourceLab, 135},
        {w->cmdSets, 136},    {w->cmdHelp, 133},     {w->cmdExit, 132},     {w->cmdOptions, 134},
        {w->FullPath, 171},   {w->SubStruct, 182},   {w->SubFiles, 181},    {w->UpdateZip, 183},
        {w->SpanDiscs, 180},  {w->MailZip, 179},     {w->Advanced, 116},
    };
    for (const auto &[control, topic] : topics)
        SetHelpTopic(control, topic);
}

} // namespace kestrow
