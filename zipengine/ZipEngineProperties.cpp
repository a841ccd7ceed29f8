// The zip engine's properties: number, name, type and reset value, once.
#include "zipengine/ZipEngine.h"

namespace zipengine {

// The span points at a function-local static table, built once on the first call, so it stays
// valid for the rest of the run and can be kept. The numbers have gaps (no 3, 6 or 18 to 22), so a
// row's position is not its property number: SubFolders is number 7 but sits at index 4. A row has
// to be found by comparing numbers.
std::span<const PropertyDefinition> ZipEngine::Properties()
{
    using T = PropertyType;
    // Each value of the Number enum has one row here, in ascending order; a new property needs
    // both. Action alone has an invalid QVariant as its reset value, so it has no action code to
    // go back to. Spanning starts at 0, without the SpanOn bit, and NameOptions at 2, which sets
    // neither RelativeNames (1) nor ShortNames (32).
    static const PropertyDefinition table[] = {
        {ZipFile, "ZipFile", T::String, QString()},
        {ItemList, "ItemList", T::String, QString()},
        {Reserved4, "Reserved4", T::Boolean, true},
        {Reserved5, "Reserved5", T::Boolean, true},
        {SubFolders, "SubFolders", T::Boolean, false},
        {CompressionLevel, "CompressionLevel", T::Int16, 5},
        {ReportFlag, "ReportFlag", T::Boolean, true},
        {UseTempFolder, "UseTempFolder", T::Boolean, false},
        {TempFolder, "TempFolder", T::String, QString()},
        {RepairFirstPass, "RepairFirstPass", T::Boolean, false},
        {RepairSecondPass, "RepairSecondPass", T::Boolean, false},
        {Reserved14, "Reserved14", T::Boolean, false},
        {MoveFiles, "MoveFiles", T::Boolean, false},
        {Reserved16, "Reserved16", T::Boolean, false},
        {StripFolders, "StripFolders", T::Boolean, true},
        {Reserved23, "Reserved23", T::Boolean, false},
        {Reserved24, "Reserved24", T::Boolean, false},
        {Reserved25, "Reserved25", T::String, QString()},
        {Reserved26, "Reserved26", T::Boolean, false},
        {Reserved27, "Reserved27", T::String, QString()},
        {StripFoldersToo, "StripFoldersToo", T::Boolean, true},
        {HiddenSystem, "HiddenSystem", T::Boolean, false},
        {Reserved30, "Reserved30", T::Boolean, false},
        {Reserved31, "Reserved31", T::String, QString()},
        {UseAes, "UseAes", T::Boolean, false},
        {Encrypt, "Encrypt", T::Boolean, false},
        {Password, "Password", T::String, QString()},
        {Reserved35, "Reserved35", T::Boolean, false},
        {Spanning, "Spanning", T::Int16, 0},
        {NameOptions, "NameOptions", T::Int16, 2},
        {Result, "Result", T::Int16, 0, true},
        {Action, "Action", T::Int16, QVariant()},
        {ChangedSince, "ChangedSince", T::String, QString()},
        {StoreLinks, "StoreLinks", T::Boolean, false},
        {VerifyWrites, "VerifyWrites", T::Int16, int(VerifyReplacing)},
        {CheckFirst, "CheckFirst", T::Boolean, false},
        {Reserved51, "Reserved51", T::Boolean, false},
        {Reserved57, "Reserved57", T::String, QString()},
    };
    return table;
}

} // namespace zipengine
