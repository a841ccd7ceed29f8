/*
 * Turns a zip or unzip request into the ordered list of property numbers and values for its
 * engine. Both functions only read the request and append to a local list; many options that are
 * off are left out, so the list counts on the engine having been reset first. A Delete request
 * shares the start of the zip settings, and a test shares the zip path, entries and password with
 * an extraction.
 */
#include "kestrow/app/OperationRequest.h"

#include "zipengine/UnzipEngine.h"
#include "zipengine/ZipEngine.h"

namespace kestrow {

using zipengine::UnzipEngine;
using zipengine::ZipEngine;

QList<PropertySetting> ZipEngineSettings(const ZipRequest &request)
{
    QList<PropertySetting> settings;
    if (!request.tempFolder.isEmpty()) {
        settings.append({ZipEngine::UseTempFolder, true});
        settings.append({ZipEngine::TempFolder, request.tempFolder});
    }
    settings.append({ZipEngine::VerifyWrites, request.verify});
    if (request.checkFirst)
        settings.append({ZipEngine::CheckFirst, true});
    settings.append({ZipEngine::ZipFile, request.zipPath});
    settings.append({ZipEngine::ItemList, request.itemList});
    const bool zip = request.mode == OperationMode::Zip;
    // Local 14:00 at UTC+2 is passed as a text ending in T12:00:00.000Z. An unset time or another
    // source lists nothing.
    if (zip && request.source == Source::Folder && request.changedSince.isValid())
        settings.append({ZipEngine::ChangedSince, request.changedSince.toUTC().toString(Qt::ISODateWithMs)});
    if (zip && request.subFolders)
        settings.append({ZipEngine::SubFolders, true});
    if (request.keepFolderNames) {
        settings.append({ZipEngine::StripFoldersToo, false});
        settings.append({ZipEngine::StripFolders, false});
    }
    // Name options, level, moving and encryption concern only files being added, so Delete stops
    // here with the settings above.
    if (!zip)
        return settings;
    int nameBits = 0;
    if (request.relativeNames)
        nameBits += ZipEngine::RelativeNames;
    if (request.shortNames)
        nameBits += ZipEngine::ShortNames;
    if (nameBits != 0)
        settings.append({ZipEngine::NameOptions, 2 + nameBits});  // added to the reset value's bits
    if (request.hiddenSystem)
        settings.append({ZipEngine::HiddenSystem, true});
    // 5 is the engine's reset value, so it is left out; level 0 is listed like any other.
    if (request.level != 5)
        settings.append({ZipEngine::CompressionLevel, request.level});
    if (request.storeLinks)
        settings.append({ZipEngine::StoreLinks, true});
    if (request.moveFiles)
        settings.append({ZipEngine::MoveFiles, true});
    if (request.encrypt) {
        settings.append({ZipEngine::Encrypt, true});
        settings.append({ZipEngine::Password, request.password});
        // Listed also when false, but only together with Encrypt.
        settings.append({ZipEngine::UseAes, request.aes});
    }
    return settings;
}

QList<PropertySetting> UnzipEngineSettings(const UnzipRequest &request)
{
    QList<PropertySetting> settings;
    settings.append({UnzipEngine::ZipFile, request.zipPath});
    settings.append({UnzipEngine::Entries, request.entries});
    // Any action but Test gets an extraction's settings, also ListToFile and View.
    if (request.action == UnzipAction::Test) {
        settings.append({UnzipEngine::TestOnly, true});
        // A test writes nothing; the engine still wants a destination.
        settings.append({UnzipEngine::Destination, QStringLiteral("/")});
    } else {
        settings.append({UnzipEngine::Destination, request.destination});
        if (request.restoreFolders) {
            settings.append({UnzipEngine::DropFolders, false});
            settings.append({UnzipEngine::DropFoldersToo, false});
        }
        if (request.newerOnly)
            settings.append({UnzipEngine::NewerOnly, true});
        if (request.freshen)
            settings.append({UnzipEngine::Freshen, true});
        if (request.overwrite) {
            settings.append({UnzipEngine::Overwrite, true});
            settings.append({UnzipEngine::Quiet, true});
        }
        if (request.checkFirst)
            settings.append({UnzipEngine::CheckFirst, true});
    }
    // Outside the branch because testing an encrypted entry needs the password too.
    if (request.decrypt) {
        settings.append({UnzipEngine::Decrypt, true});
        settings.append({UnzipEngine::Password, request.password});
    }
    return settings;
}

} // namespace kestrow
