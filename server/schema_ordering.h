#pragma once

#include <QString>
#include <QStringList>

namespace velmora::server {

enum class Engine;

// One schema step: brands, stock items with their pictures and search index, customer
// discounts, baskets, delivery and cargo choices, orders and order lines.
QStringList orderingSchema(Engine engine);

} // namespace velmora::server
