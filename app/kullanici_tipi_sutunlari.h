#pragma once

namespace velmora {
class GridView;
}

// The user type's columns of a stock grid: types 1 and 2 see the stock and order quantities; type 4
// sees no campaign price where the grid has the campaign columns (`kampanyaSutunlari`).
void stokSutunlariniUyarla(velmora::GridView& grid, const char* gorunum, int tip, bool kampanyaSutunlari);
