/*
 * Lists the problems found in a plan and turns the user's answer into a PlanCourse.
 * AnswerPlanQuestion is the entry: an unattended run gets a printed list and Skip, any other run
 * gets the modal window. The window keeps the answer in course_, which the Skip and Rename buttons
 * overwrite before closing it; AnswerPlanQuestion reads it once exec() has returned.
 */
#include "kestrow/operations/frmPreflight.h"

#include "kestrow/app/ProgramState.h"
#include "kestrow/mainwindow/WindowParents.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrow {

namespace {
const QString Caption = QStringLiteral("Check Before Writing");
} // namespace

frmPreflight::frmPreflight(const QList<zipengine::PlanProblem> &problems, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPreflight"));
    setWindowTitle(Caption);
    setModal(true);

    lblFound = new QLabel(QStringLiteral("Kestrow checked the files before writing anything and found:"), this);
    lblFound->setObjectName(QStringLiteral("lblFound"));
    lstProblems = new QListWidget(this);
    lstProblems->setObjectName(QStringLiteral("lstProblems"));
    // One problem with a safe name is enough to enable Rename; with none, or an empty list, the
    // button stays disabled.
    bool anySafeName = false;
    for (const zipengine::PlanProblem &problem : problems) {
        QString line = problem.text;
        // The safe name is UTF-8 bytes and is appended to the row: the text "a?.txt" with the safe
        // name "a_.txt" reads "a?.txt  (Rename: a_.txt)". A problem without one shows its text
        // alone.
        if (!problem.safeName.isEmpty()) {
            line += QStringLiteral("  (Rename: ") + QString::fromUtf8(problem.safeName) + u')';
            anySafeName = true;
        }
        lstProblems->addItem(line);
    }
    lblChoices = new QLabel(QStringLiteral(
        "Skip leaves these files out and goes on. Rename writes them under the safe names shown and leaves out "
        "those without one. Cancel writes nothing."), this);
    lblChoices->setObjectName(QStringLiteral("lblChoices"));
    lblChoices->setWordWrap(true);

    cmdSkip = new QPushButton(QStringLiteral("&Skip"), this);
    cmdSkip->setObjectName(QStringLiteral("cmdSkip"));
    cmdRename = new QPushButton(QStringLiteral("&Rename"), this);
    cmdRename->setObjectName(QStringLiteral("cmdRename"));
    cmdRename->setEnabled(anySafeName);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // Nothing is lost by a key pressed in haste: Cancel is the default.
    cmdCancel->setDefault(true);
    connect(cmdSkip, &QPushButton::clicked, this, [this] {
        // Skip and Rename both end in accept(), so the dialog's result code cannot tell them
        // apart; course_ does.
        course_ = zipengine::PlanCourse::Skip;
        accept();
    });
    connect(cmdRename, &QPushButton::clicked, this, [this] {
        course_ = zipengine::PlanCourse::Rename;
        accept();
    });
    // Leaves course_ at its initial Cancel, as Escape does.
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdSkip);
    buttons->addWidget(cmdRename);
    buttons->addWidget(cmdCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblFound);
    layout->addWidget(lstProblems);
    layout->addWidget(lblChoices);
    layout->addLayout(buttons);
    resize(560, 320);
}

// Only reports: the closing line says that Skip was taken, but the caller has to set that course
// itself.
void PrintPlanProblems(const QList<zipengine::PlanProblem> &problems, std::FILE *stream)
{
    for (const QString &line : zipengine::PlanReportLines(problems))
        std::fprintf(stream, "%s\n", line.toLocal8Bit().constData());
    std::fputs("  Skip taken: the files listed are left out\n", stream);
    // Flushed so that the list is out before the run goes on, even when the stream is buffered.
    std::fflush(stream);
}

void AnswerPlanQuestion(const QList<zipengine::PlanProblem> &problems, zipengine::PlanCourse &course)
{
    // Tested before a window is built, because exec() would wait for an answer that nobody is
    // there to give.
    if (App().Unattended) {
        PrintPlanProblems(problems, stderr);
        course = zipengine::PlanCourse::Skip;
        return;
    }
    frmPreflight window(problems, LoadedMainWindowWidget());
    window.exec();
    course = window.Course();
}

} // namespace kestrow
