/*
 * Applies a user type's column rules to a stock grid. Each rule goes through sutunuGoster, so a
 * column the grid lacks is skipped.
 */
#include "izgara_sutunu.h"

#include "platform/ui/grid_view.h"

void sutunuGoster(velmora::GridView& grid, const QString& sutun, bool gorunur)
{
    if (grid.columnIndex(sutun) < 0)
        return;
    grid.setColumnVisible(sutun, gorunur);
    // Without this, the user could bring a hidden column back from the column chooser.
    grid.setColumnOffered(sutun, gorunur);
}

void stokSutunlariniUyarla(velmora::GridView& grid, const char* gorunum, int tip, bool kampanyaSutunlari)
{
    if (tip == 1 || tip == 2) {
        for (const char* alan : {"KALAN", "ALINANSIPARIS", "VERILENSIPARIS"})
            sutunuGoster(grid, sutunAdi(gorunum, alan), true);
    } else if (tip == 4 && kampanyaSutunlari) {
        for (const char* alan : {"KAMPFIYAT", "K"})
            sutunuGoster(grid, sutunAdi(gorunum, alan), false);
    }
}
