#pragma once
// The two engines of the main window (zcs and ucs), their reset, the status
// bars they report into, and the entry count of a zip file.
#include <QString>
#include <QVariant>

namespace zipengine {
class ZipEngine;
class UnzipEngine;
} // namespace zipengine

namespace kestrow {

// A property the engine refused; the driver shows its description.
struct EngineError {
    QString description;
};

zipengine::ZipEngine &ZipControl();
zipengine::UnzipEngine &UnzipControl();

// Set a property, throwing EngineError when the engine refuses it.
void SetZip(int number, const QVariant &value);
void SetUnzip(int number, const QVariant &value);

// Setting the action property runs the action as a job (EngineJob.h): the
// call returns when it has ended, and the window's events run meanwhile.
// True while an engine action runs.
bool EngineActionRunning();
// Cancel pressed: the action under way stops at its next check.
void CancelEngineActions();

void ResetZipEngine();
void ResetUnzipEngine();
// Percentage 0 and no text on both status bars, painted at once.
void ClearStatusBars();

// The number of entries, or -1 when the zip file cannot be read.
int CountZipEntries(const QString &zipPath);

} // namespace kestrow
