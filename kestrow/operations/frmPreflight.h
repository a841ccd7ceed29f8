#pragma once
// The check before writing, shown: the problems the engine found in the
// plan of a zip or an extraction, and the three ways on. Skip leaves the
// listed files out, Rename writes those that have a safe name under it (the
// others are left out), Cancel writes nothing. The engine asks only when it
// found something.
#include "zipengine/Preflight.h"

#include <QDialog>

#include <cstdio>

class QLabel;
class QListWidget;
class QPushButton;

namespace kestrow {

class frmPreflight : public QDialog {
    Q_OBJECT
public:
    explicit frmPreflight(const QList<zipengine::PlanProblem> &problems, QWidget *parent = nullptr);

    QLabel *lblFound;
    QListWidget *lstProblems;
    QLabel *lblChoices;
    QPushButton *cmdSkip;
    QPushButton *cmdRename;
    QPushButton *cmdCancel;

    // The button pressed; Cancel for Escape and the window's close.
    zipengine::PlanCourse Course() const { return course_; }

private:
    zipengine::PlanCourse course_ = zipengine::PlanCourse::Cancel;
};

// The engines' question (connected to both): the window, or in an unattended
// run the list printed on `stream` and Skip taken.
void AnswerPlanQuestion(const QList<zipengine::PlanProblem> &problems, zipengine::PlanCourse &course);
void PrintPlanProblems(const QList<zipengine::PlanProblem> &problems, std::FILE *stream);

} // namespace kestrow
