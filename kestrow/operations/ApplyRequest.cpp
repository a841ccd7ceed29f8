// The one place where a request's settings reach the engines: the
// properties ZipEngineSettings and UnzipEngineSettings derive, and the paths
// and entry names that go beside them.
#include "kestrow/app/OperationRequest.h"
#include "kestrow/operations/OperationEngines.h"
#include "kestrow/operations/OperationRun.h"
#include "zipengine/UnzipEngine.h"
#include "zipengine/ZipEngine.h"

namespace kestrow {

void ApplyZipRequest(const ZipRequest &request)
{
    for (const PropertySetting &setting : ZipEngineSettings(request))
        SetZip(setting.number, setting.value);
    if (request.mode == OperationMode::Zip)
        ZipControl().SetItemPaths(request.itemPaths, request.itemsChosen);
    else if (request.source == Source::ContentsEntries)
        ZipControl().SetChosenEntries(request.chosenEntries);
}

void ApplyUnzipRequest(const UnzipRequest &request)
{
    for (const PropertySetting &setting : UnzipEngineSettings(request))
        SetUnzip(setting.number, setting.value);
    if (!request.chosenEntries.isEmpty())
        UnzipControl().SetChosenEntries(request.chosenEntries);
}

} // namespace kestrow
