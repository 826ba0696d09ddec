/*
 * Maps each FieldType to its wire name and back, and finds a table column by name; both type
 * lookups walk the same seven-entry list, so a type added to the enum also needs an entry here.
 */
#include "table.h"

#include <array>
#include <utility>

namespace velmora {

namespace {
constexpr std::array<std::pair<FieldType, const char*>, 7> kTypeNames{{
    {FieldType::Int32, "int32"},
    {FieldType::Int64, "int64"},
    {FieldType::Double, "double"},
    {FieldType::Text, "text"},
    {FieldType::Bool, "bool"},
    {FieldType::Date, "date"},
    {FieldType::Blob, "blob"},
}};
} // namespace

QString fieldTypeName(FieldType type)
{
    for (const auto& [t, name] : kTypeNames) {
        if (t == type)
            return QString::fromLatin1(name);
    }
    // A value outside the list gives an empty string.
    return {};
}

bool fieldTypeFromName(const QString& name, FieldType* type)
{
    for (const auto& [t, n] : kTypeNames) {
        if (name == QLatin1String(n)) {
            *type = t;
            return true;
        }
    }
    // An unknown name returns false and leaves *type as it was.
    return false;
}

int Table::columnIndex(const QString& name) const
{
    // Matching ignores case, so "fadi" finds a column named "FADI"; with two such columns the
    // first one wins.
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace velmora
