#pragma once
// Help topics: every control carries a topic number; F1 opens the focused
// control's topic (or the nearest one above it), the Help buttons the
// contents or a fixed topic. The pages are those of App().HelpFolder.
class QWidget;

namespace kestrow {

class frmKestrow;

void SetHelpTopic(QWidget *widget, int topic);
// The widget's topic, else its nearest parent's; 0 when none carries one.
int HelpTopicOf(const QWidget *widget);

void ShowHelpTopic(int topic);  // 0 opens the contents
void ShowHelpContents();

// The topic numbers of the main window's controls.
void AssignHelpTopics(frmKestrow *window);

} // namespace kestrow
