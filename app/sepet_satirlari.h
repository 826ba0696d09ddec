#pragma once

#include "rules/siparis_kurallari.h"

#include <QVector>

namespace velmora {
class DataSet;
}

// The lines of a basket data set (columns SEC, TUTAR, INDIRIMTUTAR), in data set order, as the
// basket totals take them.
QVector<SepetSatiri> sepetSatirlari(const velmora::DataSet& sepet);
