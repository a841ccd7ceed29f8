/*
 * Keeps property values in a vector indexed by property number, next to a map of definitions that
 * decides which assignments are accepted. Set checks a value against its definition and converts
 * it before storing, while Report stores what the engine hands it unchecked. Both write through
 * Slot, and Reset uses Report to put the reset values back, so the definitions must be filled in
 * first.
 */
#include "zipengine/PropertyTable.h"

#include <algorithm>

namespace zipengine {

PropertyTable::PropertyTable(std::span<const PropertyDefinition> definitions)
{
    for (const PropertyDefinition &definition : definitions)
        definitions_.insert(definition.number, definition);
    Reset();
}

void PropertyTable::Reset()
{
    // The map is sorted, so its last key is the highest number: 40 gives 41 slots. Assigning also
    // clears old values, leaving properties without a reset value invalid again.
    values_.assign(definitions_.isEmpty() ? 0 : size_t(std::max(0, definitions_.lastKey()) + 1), QVariant());
    for (const PropertyDefinition &definition : std::as_const(definitions_))
        if (definition.resetValue.isValid())
            Report(definition.number, definition.resetValue);
}

// The pointer holds only until the vector next grows; null means the number is outside 0 to 65535.
QVariant *PropertyTable::Slot(int number)
{
    if (number < 0 || number > 0xFFFF)
        return nullptr;
    if (size_t(number) >= values_.size())
        values_.resize(size_t(number) + 1);
    return &values_[size_t(number)];
}

bool PropertyTable::IsReadOnly(int number) const
{
    const auto it = definitions_.constFind(number);
    return it != definitions_.constEnd() && it->readOnly;
}

bool PropertyTable::Set(int number, const QVariant &value)
{
    const auto it = definitions_.constFind(number);
    if (it == definitions_.constEnd() || it->readOnly || !value.isValid())
        return false;
    switch (it->type) {
    case PropertyType::Boolean: {
        // Numbers stand for booleans the way the program's check values do.
        const int type = value.typeId();
        if (type != QMetaType::Bool && !value.canConvert<qlonglong>())
            return false;
        // Strings pass the conversion test above, so they are refused separately.
        if (type == QMetaType::QString)
            return false;
        *Slot(number) = value.toBool();
        return true;
    }
    case PropertyType::Int64:
        if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::Bool || !value.canConvert<qlonglong>())
            return false;
        *Slot(number) = value.toLongLong();
        return true;
    // Int16 folds the upper half, storing 40000 as -25536; Int32 keeps 4294967295 positive in a
    // qint64.
    case PropertyType::Int16:
    case PropertyType::Int32: {
        if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::Bool)
            return false;
        bool ok = false;
        const qlonglong n = value.toLongLong(&ok);
        if (!ok)
            return false;
        // 16-bit values come signed or unsigned (spanning bits use the top bit).
        if (it->type == PropertyType::Int16 && (n < -32768 || n > 65535))
            return false;
        if (it->type == PropertyType::Int32 && (n < INT32_MIN || n > UINT32_MAX))
            return false;
        *Slot(number) = it->type == PropertyType::Int16 ? QVariant(int(n > 32767 ? n - 65536 : n))
                                                          : QVariant(qint64(n));
        return true;
    }
    case PropertyType::String:
        if (value.typeId() != QMetaType::QString && value.typeId() != QMetaType::QByteArray)
            return false;
        *Slot(number) = value.toString();
        return true;
    }
    return false;
}

} // namespace zipengine
