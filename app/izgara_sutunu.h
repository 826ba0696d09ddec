#pragma once

#include "platform/ui/grid_column.h"

// A grid's column table, one row per column with its fields named. A column's object name is the
// view's name followed by its field (or by its own name when it shows no field); text columns wrap.
inline QVector<velmora::GridColumn> sutunTablosu(const char* gorunum, QVector<velmora::GridColumn> sutunlar)
{
    for (velmora::GridColumn& c : sutunlar) {
        c.objectName = QLatin1String(gorunum) + (c.objectName.isEmpty() ? c.fieldName : c.objectName);
        if (c.kind == velmora::CellKind::Text)
            c.wrap = true;
    }
    return sutunlar;
}
