/*
 * Builds the announcements tab on the shared loaded-tab base. The base gets the remote call that
 * fetches the announcement table, and the constructor names the data set and sets the grid's
 * columns.
 */
#include "duyurular_sekmesi.h"

#include "platform/ui/grid_view.h"
#include "remote/proxim.h"

using velmora::CellKind;
using velmora::GridColumn;
using CagriHatasi = SekmeYuklemesi::CagriHatasi;

namespace {

// clang-format off
QVector<GridColumn> duyuruSutunlari()
{
    // The title is kept in the data but hidden. The single weighted rich-text column is the only
    // one shown.
    return velmora::columnTable("cxGridDBTableViewduyuru",
                        {
                            {.fieldName = "BASLIK", .caption = "Başlık", .visible = false},
                            {.fieldName = "DUYURU", .caption = "Duyurular", .weight = 1, .kind = CellKind::RichText},
                        });
}
// clang-format on

} // namespace

DuyurularSekmesi::DuyurularSekmesi(SekmeOrtami& ortam, velmora::BusyIndicator* gifduyuru, QWidget* parent)
    : YuklenenSekme(
          ortam, "sTabSheetduyuru", parent, "cxGridduyuru", gifduyuru,
          [](TServerMethods1Client& proxy, const TSonucBilgisi&) { return std::move(proxy.DuyuruVer().sutunlar()); },
          CagriHatasi::Birak)
{
    m_veri.setObjectName(QStringLiteral("duyurular"));
    m_grid->setColumns(duyuruSutunlari());
    // The grid shows no footer row here.
    m_grid->setFooterVisible(false);
}
