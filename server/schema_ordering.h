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

} // namespace velmora::server
