#include "kestrow/operations/IndividualZips.h"

#include "kestrow/app/OperationHooks.h"
#include "kestrow/app/ProgramState.h"
#include "kestrow/mainwindow/FileMatching.h"
#include "kestrow/mainwindow/OperationDisplay.h"
#include "kestrow/mainwindow/RequestReader.h"
#include "kestrow/operations/OperationEngines.h"
#include "kestrow/operations/OperationHelpers.h"
#include "platform/MessageService.h"
#include "zipengine/ResultCodes.h"
#include "zipengine/SelectionString.h"
#include "zipengine/ZipEngine.h"

#include <QCoreApplication>
#include <QFile>

namespace kestrow {

namespace {

using zipengine::ZipEngine;

struct SourceFile {
    QByteArray path;  // as the file system names it
    QString name;     // the zip file's name
};

// The files to zip, in order: the selected-files list's lines, or the
// source folder's files that match the specification. Collected before the
// first zip file is made, so the new zip files never join the list.
QList<SourceFile> SourceFiles()
{
    const ProgramState &app = App();
    QList<SourceFile> files;
    const auto take = [&files](const QByteArray &path) {
        QString name = QString::fromUtf8(path), folder;
        if (!SplitFileSpec(name, folder, false) || name.isEmpty())
            throw EngineError{QStringLiteral("Not a file path: ") + QString::fromUtf8(path)};
        files.append({path, name});
    };
    // A selection is the list of paths the selection step kept.
    if (app.SourceKind != Source::Folder && !app.SelectedPaths.isEmpty()) {
        for (const QByteArray &path : app.SelectedPaths)
            take(path);
        return files;
    }
    // Without it: the Search window's selection string, or the list file's lines.
    if (app.SourceKind == Source::SearchResults) {
        for (const QString &path : zipengine::SplitSelection(app.SelectionString))
            take(QFile::encodeName(path));
        return files;
    }
    if (app.SourceKind != Source::Folder) {
        QFile list(app.SelListPath);
        if (!list.open(QIODevice::ReadOnly))
            throw EngineError{QStringLiteral("Cannot read ") + app.SelListPath};
        for (QByteArray line : list.readAll().split('\n')) {
            if (line.endsWith('\r'))
                line.chop(1);
            if (!line.isEmpty())
                take(line);
        }
        return files;
    }
    const QString folder = ReadOperationStart().sourceFolder;
    const QString pattern = app.SourceNamePattern + u'.' + app.SourceExtPattern;
    // Listed by the bytes the file system gives: a name that is not UTF-8
    // is zipped as itself (its zip file's name shows it as best it can).
    const QByteArray nativeFolder = QFile::encodeName(folder);
    for (const QByteArray &name : ListMatchingFileBytes(nativeFolder, pattern.toUtf8(), app.SourceAttributeMask))
        files.append({nativeFolder + name, QString::fromUtf8(name)});
    return files;
}

} // namespace

int MakeIndividualZips()
{
    int result = zipengine::ZipResult::NothingToDo;
    QString text = zipengine::GetResultText(zipengine::ResultTable::Zip, result);
    ShowItemStatusNow(QStringLiteral("Creating individual zip files"));
    QCoreApplication::processEvents();

    const QString targetFolder = ReadOperationStart().targetFolder;
    SetZip(ZipEngine::Reserved4, false);
    for (const SourceFile &file : SourceFiles()) {
        ZipControl().SetItemPaths({file.path});
        SetZip(ZipEngine::ZipFile, targetFolder + file.name + QStringLiteral(".zip"));
        SetZip(ZipEngine::Action, ZipEngine::Add);
        result = ZipControl().Property(ZipEngine::Result).toInt();
        text = zipengine::GetResultText(zipengine::ResultTable::Zip, result);
        if (result == zipengine::ZipResult::Ok)
            continue;
        if (result == zipengine::ZipResult::Cancelled)
            break;
        const auto answer = platform::ShowMessage(
            platform::MessageIcon::Exclamation, QStringLiteral("Zip Error"),
            QStringLiteral("An error occurred while zipping the file \r\n") + QString::fromUtf8(file.path) + QStringLiteral("\r\n") + text
                + QStringLiteral("\r\n\r\nContinue with the next file ?"),
            platform::MessageButtons::OKCancel);
        if (answer == platform::MessageAnswer::Cancel)
            break;
    }

    ClearStatusBars();
    if (result == zipengine::ZipResult::NothingToDo)
        platform::ShowMessage(platform::MessageIcon::Exclamation, QStringLiteral("Kestrow"),
                              QStringLiteral("No files found to zip"));
    ShowStatus(text);
    return result;
}

void InstallIndividualZipHooks() { OperationHandOver().MakeIndividualZips = MakeIndividualZips; }

} // namespace kestrow
