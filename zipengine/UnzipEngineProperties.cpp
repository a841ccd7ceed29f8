// The unzip engine's properties: number, name, type and reset value, once.
#include "zipengine/UnzipEngine.h"

namespace zipengine {

// Builds one constant table on the first call and gives each caller a view of that same storage,
// so nothing is copied and no caller owns or frees the rows. Callers can read the rows but not
// change them through the view.
std::span<const PropertyDefinition> UnzipEngine::Properties()
{
    using T = PropertyType;
    // Must stay static: the returned span only points at the rows, and a plain local array would
    // be gone on return. QVariant() is an invalid variant, distinct from QString(), 0 or false, so
    // Action starts with no value while EntryCount starts at 0.
    static const PropertyDefinition table[] = {
        {ZipFile, "ZipFile", T::String, QString()},
        {Entries, "Entries", T::String, QString()},
        {Reserved3, "Reserved3", T::Int16, -1},
        {Destination, "Destination", T::String, QString()},
        {Reserved6, "Reserved6", T::Boolean, true},
        {Reserved7, "Reserved7", T::Boolean, true},
        {Freshen, "Freshen", T::Boolean, false},
        {NewerOnly, "NewerOnly", T::Boolean, false},
        {Overwrite, "Overwrite", T::Boolean, false},
        {Quiet, "Quiet", T::Boolean, false},
        {TestOnly, "TestOnly", T::Boolean, false},
        {DropFolders, "DropFolders", T::Boolean, true},
        {Reserved14, "Reserved14", T::Boolean, true},
        {DropFoldersToo, "DropFoldersToo", T::Boolean, true},
        {EntryCount, "EntryCount", T::Int16, 0, true},
        {Reserved17, "Reserved17", T::String, QString()},
        {Decrypt, "Decrypt", T::Boolean, false},
        {Password, "Password", T::String, QString()},
        {Reserved23, "Reserved23", T::Int16, 2},
        {Result, "Result", T::Int16, 0, true},
        // Sizes are 64-bit, so large entries are not cut.
        {EntrySize, "EntrySize", T::Int64, QVariant(), true},
        {EntryCompressedSize, "EntryCompressedSize", T::Int64, QVariant(), true},
        {EntryDateTime, "EntryDateTime", T::String, QVariant(), true},
        {EntryName, "EntryName", T::String, QVariant(), true},
        {EntryAttributes, "EntryAttributes", T::Int32, QVariant(), true},
        {Action, "Action", T::Int16, QVariant()},
        {Reserved35, "Reserved35", T::Boolean, false},
        {CheckFirst, "CheckFirst", T::Boolean, false},
        {Reserved49, "Reserved49", T::Int16, 0},
        {Reserved50, "Reserved50", T::Int16, 0},
    };
    // The span takes its length from the array type, so a row added above needs no count changed
    // here.
    return table;
}

} // namespace zipengine
