#pragma once
// The printing service: a plain listing on the default printer, or a PDF in
// tests (platform_ui).
#include <QString>
#include <QStringList>

namespace platform {

// Printing a plain listing on the default printer, one text line per line,
// in a fixed-width font.
class PrintService {
public:
    virtual ~PrintService() = default;
    // False (with a reason) when there is no default printer or printing failed.
    virtual bool printLines(const QString &documentName, const QStringList &lines,
                            const QString &fontFamily, int pointSize, QString *error) = 0;
};

PrintService &Printing();
void SetPrintService(PrintService *service);

// The file name of the printing module, and the folder it is loaded from in
// place of the program's own folder and the installed module folder (tests,
// whose executables are elsewhere); empty restores those.
inline constexpr char PrintModuleName[] = "libkestrow_print.so";
void SetPrintModuleFolder(const QString &folder);

// Prints on QPrinterInfo::defaultPrinter(); no default printer is an error,
// never a silent PDF. With a file name set it writes a PDF instead (tests).
// The printing code is in a module loaded on the first print (see
// PrintModule.h); a module that cannot be loaded is an error too.
class PrinterPrintService : public PrintService {
public:
    explicit PrinterPrintService(QString pdfFile = QString()) : pdfFile_(std::move(pdfFile)) {}
    bool printLines(const QString &documentName, const QStringList &lines,
                    const QString &fontFamily, int pointSize, QString *error) override;
private:
    QString pdfFile_;
};

} // namespace platform
