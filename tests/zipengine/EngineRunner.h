#pragma once
// Runs the engines the way the operation driver does: reset, properties,
// action, result; records the events raised.
#include "zipengine/UnzipEngine.h"
#include "zipengine/ZipEngine.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <functional>

namespace ziptest {

struct EventLog {
    QStringList itemTexts;
    QStringList progressTexts;
    QList<int> progressPercents;
    // Return true to cancel; called for every event.
    std::function<bool(const QString &text, int percent)> cancelWhen;

    void Attach(zipengine::EngineEvents &engine);
};

using Properties = QList<QPair<int, QVariant>>;

// Resets, sets each property (failing the test on a refused one), assigns the
// action and returns the result code.
int RunZip(zipengine::ZipEngine &engine, const Properties &properties, int action);
int RunUnzip(zipengine::UnzipEngine &engine, const Properties &properties, int action);

// The unzip engine's properties for every entry of `archive`, with the
// password when one is given: extracted below `destination` with their
// folders, or tested only.
Properties ExtractProperties(const QString &archive, const QString &destination, const QString &password = QString());
Properties TestProperties(const QString &archive, const QString &password = QString());

} // namespace ziptest
