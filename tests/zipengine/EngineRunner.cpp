/*
 * Drives a zip or unzip engine through one complete operation for a test and records what it
 * signals on the way. A property list, built by hand or by the two builder functions for
 * unzipping, is applied in list order after a reset; assigning the action then starts the work,
 * and the result is read straight afterwards. An event log has to be attached before the run to
 * see its events, and its callback can ask the engine to cancel from inside them.
 */
#include "EngineRunner.h"

#include <QTest>

namespace ziptest {

void EventLog::Attach(zipengine::EngineEvents &engine)
{
    // The engine is also the context object, so the connections end with it. The lambda holds a
    // bare pointer to this log, which must therefore outlive the engine's last signal. Attaching
    // twice would record each event twice.
    QObject::connect(&engine, &zipengine::EngineEvents::ItemStatus, &engine,
                     [this, &engine](const QString &text, int percent) {
                         itemTexts << text;
                         // An unset callback counts as "do not cancel". The text is stored first,
                         // so the event that triggers a cancel is in the log too.
                         if (cancelWhen && cancelWhen(text, percent))
                             engine.RequestCancel();
                     });
    QObject::connect(&engine, &zipengine::EngineEvents::Progress, &engine,
                     [this, &engine](const QString &text, int percent) {
                         progressTexts << text;
                         progressPercents << percent;
                         if (cancelWhen && cancelWhen(text, percent))
                             engine.RequestCancel();
                     });
}

int RunZip(zipengine::ZipEngine &engine, const Properties &properties, int action)
{
    engine.Reset();
    for (const auto &[number, value] : properties)
        if (!engine.SetProperty(number, value)) {
            // qFail only records the failure and does not leave the function, hence the explicit
            // return.
            QTest::qFail(qPrintable(QStringLiteral("zip property %1 refused").arg(number)), __FILE__, __LINE__);
            return -1;
        }
    // The action goes last because it works with the properties set before it. If it is refused,
    // the caller gets -1 with no failure recorded here.
    if (!engine.SetProperty(zipengine::ZipEngine::Action, action))
        return -1;
    return engine.Property(zipengine::ZipEngine::Result).toInt();
}

int RunUnzip(zipengine::UnzipEngine &engine, const Properties &properties, int action)
{
    engine.Reset();
    for (const auto &[number, value] : properties)
        if (!engine.SetProperty(number, value)) {
            QTest::qFail(qPrintable(QStringLiteral("unzip property %1 refused").arg(number)), __FILE__, __LINE__);
            return -1;
        }
    if (!engine.SetProperty(zipengine::UnzipEngine::Action, action))
        return -1;
    return engine.Property(zipengine::UnzipEngine::Result).toInt();
}

namespace {
void AddPassword(Properties &properties, const QString &password)
{
    // An empty password adds neither property. The int casts make the pair type match the list,
    // whose keys are plain ints.
    if (!password.isEmpty())
        properties << qMakePair(int(zipengine::UnzipEngine::Decrypt), QVariant(true))
                   << qMakePair(int(zipengine::UnzipEngine::Password), QVariant(password));
}
} // namespace

Properties ExtractProperties(const QString &archive, const QString &destination, const QString &password)
{
    using zipengine::UnzipEngine;
    Properties properties{{UnzipEngine::ZipFile, archive}, {UnzipEngine::Entries, QStringLiteral("*.*")},
                          {UnzipEngine::Destination, destination}, {UnzipEngine::DropFolders, false},
                          {UnzipEngine::DropFoldersToo, false}};
    AddPassword(properties, password);
    return properties;
}

Properties TestProperties(const QString &archive, const QString &password)
{
    using zipengine::UnzipEngine;
    Properties properties{{UnzipEngine::ZipFile, archive}, {UnzipEngine::Entries, QStringLiteral("*.*")},
                          {UnzipEngine::Destination, QStringLiteral("\\")}, {UnzipEngine::TestOnly, true}};
    AddPassword(properties, password);
    return properties;
}

} // namespace ziptest
