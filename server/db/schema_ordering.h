#pragma once

#include <QString>
#include <QStringList>

namespace velmora::server {

enum class Engine;

// One schema step: brands, stock items with their pictures and search index, customer
// discounts, baskets, delivery and cargo choices, orders and order lines.
QStringList orderingSchema(Engine engine);
// A later step: every stock item's codes in compact search form, one row per code, so that a code
// equal to a search text or starting with it is found through an ordinary index.
QStringList stockCodeSchema(Engine engine);

// PostgreSQL's trigram index answers a pattern through the whole list of the items holding it
// before the first row, however few rows are asked for. A second one covers a slice of the items,
// those whose number divides by kSearchSlices, where a common word's list is that much shorter.
constexpr int kSearchSlices = 8;
// The slice's condition on the search table under `alias`, as the index's own.
QString searchSliceCondition(const QString& alias);
// A later step: that index (nothing on SQLite, whose full-text index stops at the bound).
QStringList searchSliceSchema(Engine engine);

} // namespace velmora::server
