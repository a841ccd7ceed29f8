/*
 * Prints through a module that is loaded at the first print request, then called through a
 * function pointer kept for later requests. A failed search is not remembered, so the next request
 * tries again.
 */
#include "platform/PrintService.h"
#include "platform/InstalledLayout.h"
#include "platform/PrintModule.h"
#include "platform/ServiceSlot.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace platform {

namespace {
ServiceSlot<PrintService, PrinterPrintService> slot;
QString moduleFolder;
using PrintLines = decltype(&kestrow_print_lines);
PrintLines entry = nullptr;  // the module stays loaded once found

// The module's entry point, loaded on first use; null (with the loader's
// reason) when it is not there.
PrintLines LoadPrintModule(QString *why)
{
    // Destroying a QLibrary does not unload its module, so the stored pointer outlives this local
    // object.
    QLibrary module;
    if (entry)
        return entry;
    // A folder that was set replaces the usual two. With none set and no application object the
    // list stays empty, and null is returned without a reason.
    QStringList folders;
    if (!moduleFolder.isEmpty())
        folders << moduleFolder;
    else if (QCoreApplication::instance())
        folders << QCoreApplication::applicationDirPath() << InstalledModuleFolder(QCoreApplication::applicationDirPath());
    for (const QString &folder : folders) {
        module.setFileName(QDir(folder).filePath(QString::fromLatin1(PrintModuleName)));
        if (module.load()) {
            entry = reinterpret_cast<PrintLines>(module.resolve("kestrow_print_lines"));
            if (entry)
                return entry;
            module.unload();
        }
        // Each failure overwrites the one before, so the caller gets the reason for the last
        // folder tried.
        if (why)
            *why = module.errorString();
    }
    return nullptr;
}
} // namespace

PrintService &Printing() { return slot.get(); }

void SetPrintService(PrintService *service) { slot.set(service); }

void SetPrintModuleFolder(const QString &folder)
{
    moduleFolder = folder;
    // Forgetting the entry makes the next print search the new folder; a module already loaded is
    // not unloaded here.
    entry = nullptr;
}

bool PrinterPrintService::printLines(const QString &documentName, const QStringList &lines,
                                     const QString &fontFamily, int pointSize, QString *error)
{
    QString why;
    const PrintLines print = LoadPrintModule(&why);
    if (!print) {
        if (error)
            *error = QStringLiteral("The printing module could not be loaded (%1).").arg(why);
        return false;
    }
    return print(pdfFile_, documentName, lines, fontFamily, pointSize, error);
}

} // namespace platform
