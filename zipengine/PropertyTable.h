#pragma once
// Numbered properties of an engine: each has a type and a reset value, and an
// assignment of the wrong type or to an unknown number is refused.
#include <QMap>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <vector>

namespace zipengine {

enum class PropertyType { Boolean, Int16, Int32, String };

struct PropertyDefinition {
    int number;
    PropertyType type;
    QVariant resetValue;  // invalid: the property has no value until assigned
    bool readOnly = false;
};

class PropertyTable {
public:
    explicit PropertyTable(std::initializer_list<PropertyDefinition> definitions);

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
