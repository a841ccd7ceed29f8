#pragma once
// The check before writing over an extraction's plan (the entries the
// selection took): free space, names the destination's file system cannot
// hold, newer files replaced, links that lead out of the destination,
// entries that cannot be read. Inside the engine: it reads the archive
// through OpenArchive.
#include "zipengine/Preflight.h"

#include <QVector>

#include <zip.h>

namespace zipengine {

class OpenArchive;
struct EntryInfo;

struct ExtractPlanOptions {
    QString destination;
    bool dropFolders = false;
    bool newerOnly = false;    // older files are never replaced: nothing newer is lost
    bool overwrite = false;    // replaced without asking
    QByteArray password;
    qint64 totalBytes = 0;     // the declared sizes of the plan
    // Reads the path a link entry holds; false when it cannot be read.
    std::function<bool(zip_uint64_t index, const EntryInfo &info, QByteArray *target)> readLink;
};

QList<PlanProblem> CheckExtractPlan(OpenArchive &archive, const QVector<zip_uint64_t> &chosen,
                                    const ExtractPlanOptions &options);

} // namespace zipengine
