/*
 * Applies a user type's column rules to a stock grid through setColumnShown. Each column is named
 * by the view name plus its field. Other types leave the grid as it is.
 */
#include "kullanici_tipi_sutunlari.h"

#include "platform/ui/grid_view.h"

void stokSutunlariniUyarla(velmora::GridView& grid, const char* gorunum, int tip, bool kampanyaSutunlari)
{
    if (tip == 1 || tip == 2) {
        for (const char* alan : {"KALAN", "ALINANSIPARIS", "VERILENSIPARIS"})
            grid.setColumnShown(velmora::columnName(gorunum, alan), true);
    } else if (tip == 4 && kampanyaSutunlari) {
        for (const char* alan : {"KAMPFIYAT", "K"})
            grid.setColumnShown(velmora::columnName(gorunum, alan), false);
    }
}
