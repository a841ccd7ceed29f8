#pragma once
// Numbered properties of an engine: each has a name, a type and a reset value,
// and an assignment of the wrong type or to an unknown number is refused. Each
// engine lists its properties once (ZipEngine::Properties(),
// UnzipEngine::Properties()); the README's tables are checked against them.
#include <QMap>
#include <QString>
#include <QVariant>

#include <span>
#include <vector>

namespace zipengine {

// Int64 holds sizes the engine reports; it is never assigned from outside.
enum class PropertyType { Boolean, Int16, Int32, Int64, String };

struct PropertyDefinition {
    int number;
    const char *name;  // as the engine's enumeration names it
    PropertyType type;
    QVariant resetValue;  // invalid: the property has no value until assigned
    bool readOnly = false;
};

class PropertyTable {
public:
    explicit PropertyTable(std::span<const PropertyDefinition> definitions);

    void Reset();
    bool Has(int number) const { return definitions_.contains(number); }
    bool IsReadOnly(int number) const;
    // Converts to the property's type; false for an unknown number or a
    // value that does not fit the type.
    bool Set(int number, const QVariant &value);
    // Stores a value the engine itself reports (read-only properties too).
    void Report(int number, const QVariant &value)
    {
        if (QVariant *slot = Slot(number))
            *slot = value;
    }
    QVariant Get(int number) const { return number >= 0 && size_t(number) < values_.size() ? values_[number] : QVariant(); }

    bool Bool(int number) const { return Get(number).toBool(); }
    int Int(int number) const { return Get(number).toInt(); }
    QString String(int number) const { return Get(number).toString(); }

private:
    // A listing reports several properties for every entry: values sit in
    // a vector indexed by number rather than in a map.
    QVariant *Slot(int number);

    QMap<int, PropertyDefinition> definitions_;
    std::vector<QVariant> values_;  // by number; invalid where none was set
};

} // namespace zipengine
