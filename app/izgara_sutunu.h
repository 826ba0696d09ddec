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

// The object name of the view's column over `alan`.
inline QString sutunAdi(const char* gorunum, const char* alan)
{
    return QLatin1String(gorunum) + QLatin1String(alan);
}

namespace velmora {
class GridView;
}
// Shows or hides a column together with its entry in the column chooser, as the user-type rules
// do; a column the grid lacks is left alone.
void sutunuGoster(velmora::GridView& grid, const QString& sutun, bool gorunur);
// The user type's columns of a stock grid: types 1 and 2 see the stock and order quantities; type 4
// sees no campaign price where the grid has the campaign columns (`kampanyaSutunlari`).
void stokSutunlariniUyarla(velmora::GridView& grid, const char* gorunum, int tip, bool kampanyaSutunlari);
