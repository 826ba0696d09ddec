/*
 * Builds the new stock and campaign stock tabs on YuklenenSekme, the kind picked by Tur. The
 * constructor gives the base the tab's names, the busy indicator and a loader that calls the
 * server for that kind, then sets the grid's columns, count summary and row height. veriGeldi
 * writes the record count into the tab caption, a double click hands the focused row to the basket
 * tab's stock line dialog, and grid resizes reapply the width rule.
 */
#include "stok_bilgi_sekmesi.h"

#include "grid_helpers/durum_resimleri.h"
#include "kullanici_tipi_sutunlari.h"
#include "platform/tasks.h"
#include "platform/ui/grid_view.h"
#include "remote/proxim.h"
#include "rules/siparis_kurallari.h"
#include "sekme_resimleri.h"
#include "sepet_sekmesi.h"

#include <QEvent>
#include <QScreen>

using velmora::CellKind;
using velmora::GridColumn;
using velmora::guarded;
using CagriHatasi = SekmeYuklemesi::CagriHatasi;

namespace {

// The columns both stock grids have but hide; some are not offered in the column chooser.
// clang-format off
QVector<GridColumn> gizliStokSutunlari()
{
    // These come after each tab's own columns, so both tables end with the same hidden fields.
    return {
        {.fieldName = "BARKOD", .caption = "Barkod", .visible = false},
        {.fieldName = "OEM4", .caption = "Oem4", .visible = false},
        {.fieldName = "STOK_STOKNO", .visible = false, .offered = false},
        {.fieldName = "URETICIKODU", .caption = "Üretici Kod", .visible = false},
        {.fieldName = "BARKOD_BARKODNO", .visible = false, .offered = false},
        {.fieldName = "DIGERADI", .caption = "Diğer Adı", .visible = false},
        {.fieldName = "DPKOD", .visible = false, .offered = false},
        {.fieldName = "OEMNO", .caption = "Oem No", .visible = false},
        {.fieldName = "MARKA", .caption = "Marka", .visible = false},
        {.fieldName = "MODEL", .caption = "Model", .visible = false},
        {.fieldName = "ANAGRUP", .caption = "Ana Grup", .visible = false},
        {.fieldName = "OZELKOD", .caption = "Özel Kod", .visible = false},
        {.fieldName = "KALAN", .visible = false, .offered = false, .kind = CellKind::Number},
        {.fieldName = "PKOD", .visible = false, .offered = false},
        {.fieldName = "KDV", .visible = false, .kind = CellKind::Number},
        {.fieldName = "ALINANSIPARIS", .visible = false, .offered = false, .kind = CellKind::Number},
        {.fieldName = "VERILENSIPARIS", .visible = false, .offered = false, .kind = CellKind::Number},
        {.fieldName = "INDIRIM", .caption = "İndirim Oran", .visible = false, .offered = false},
    };
}
// clang-format on

// clang-format off
QVector<GridColumn> yeniStokSutunlari()
{
    // This table name is the one kullaniciTipineUyarla passes for the new stock grid.
    return velmora::columnTable(
        "cxGridDBTableView5",
        QVector<GridColumn>{
            {.fieldName = "OEM1", .caption = "Oem1", .weight = 2},
            {.fieldName = "OEM2", .caption = "Oem2", .weight = 2},
            {.fieldName = "OEM3", .caption = "Oem3", .weight = 2},
            {.fieldName = "ADI", .caption = "Açıklama", .weight = 3},
            {.fieldName = "FINISHKOD", .caption = "Finish Kod", .weight = 2},
            {.fieldName = "BIRIM", .caption = "Birim", .weight = 1},
            {.fieldName = "LISTEFIYAT1", .caption = "Liste Fiyatı", .weight = 2, .kind = CellKind::Number},
            {.fieldName = "KAMPFIYAT", .caption = "Kampanyalı Fiyatı", .weight = 2, .kind = CellKind::Number},
            {.fieldName = "FIYAT", .caption = "Liste Fiyatı2", .weight = 2, .visible = false, .kind = CellKind::Number},
            {.fieldName = "K", .caption = "Kampanyalı", .weight = 1, .kind = CellKind::Image, .images = kampanyaResimleri()},
            {.fieldName = "INDIRIMYAZI", .caption = "Indirim Oran", .weight = 2},
            {.fieldName = "NETFIYAT", .caption = "Net Fiyatı", .weight = 2, .kind = CellKind::Number},
            {.fieldName = "KDVDAHIL", .caption = "KDV Dahil Fiyat", .weight = 2, .kind = CellKind::Number},
        } + gizliStokSutunlari());
}
// clang-format on

// clang-format off
QVector<GridColumn> kampanyaliSutunlari()
{
    // Unlike the new stock table, this one adds the RESIM, Y and DURUM image columns and shows
    // ESKIFIYAT as the list price and FIYAT as the campaign price; DURUM takes only the first six
    // status images.
    return velmora::columnTable(
        "cxGridDBTableViewkampanyali",
        QVector<GridColumn>{
            {.fieldName = "OEM1", .caption = "Oem1", .weight = 2},
            {.fieldName = "OEM2", .caption = "Oem2", .weight = 2},
            {.fieldName = "OEM3", .caption = "Oem3", .weight = 2},
            {.fieldName = "ADI", .caption = "Açıklama", .weight = 3},
            {.fieldName = "RESIM", .caption = "Resim", .weight = 1, .kind = CellKind::Image, .images = resimVarResimleri()},
            {.fieldName = "FINISHKOD", .caption = "Finish Kod", .weight = 2},
            {.fieldName = "BIRIM", .caption = "Birim", .weight = 1},
            {.fieldName = "ESKIFIYAT", .caption = "Liste Fiyatı", .weight = 2, .kind = CellKind::Number},
            {.fieldName = "FIYAT", .caption = "Kampanyalı Fiyatı", .weight = 2, .kind = CellKind::Number},
            {.fieldName = "Y", .caption = "Yeni", .weight = 1, .kind = CellKind::Image, .images = evetHayirResimleri()},
            {.fieldName = "K", .caption = "Kampanyalı", .weight = 1, .kind = CellKind::Image, .images = kampanyaResimleri()},
            {.fieldName = "INDIRIMYAZI", .caption = "İndirim Oran", .weight = 2},
            {.fieldName = "NETFIYAT", .caption = "Net Fiyatı", .weight = 2, .kind = CellKind::Number},
            {.fieldName = "KDVDAHIL", .caption = "KDV Dahil Fiyat", .weight = 2, .kind = CellKind::Number},
            {.fieldName = "DURUM", .caption = "Durum", .weight = 1, .kind = CellKind::Image, .images = durumResimleri().mid(0, 6)},
        } + gizliStokSutunlari());
}
// clang-format on

} // namespace

StokBilgiSekmesi::StokBilgiSekmesi(SekmeOrtami& ortam, Tur tur, velmora::BusyIndicator* gif, QWidget* parent)
    : YuklenenSekme(
          ortam, tur == Tur::YeniStoklar ? "syeniler" : "skampanyali", parent,
          tur == Tur::YeniStoklar ? "cxGrid6" : "cxkampanyali", gif,
          [tur](TServerMethods1Client& proxy, const TSonucBilgisi& bilgi) {
              // The lambda captures tur by value because the base class is built before m_tur is
              // set. New stock asks YenilerVer2 with the account number; campaign stock asks
              // KampanyaliVer2 with the account number and customer type.
              if (tur == Tur::YeniStoklar)
                  return std::move(proxy.YenilerVer2(bilgi.CARINO()).sutunlar());
              return std::move(proxy.KampanyaliVer2(bilgi.CARINO(), bilgi.MusteriTipi()).sutunlar());
          },
          CagriHatasi::Birak)
    , m_tur(tur)
{
    // The data set's name follows the Tur, matching the names listed for SatirKaynagi.
    m_veri.setObjectName(tur == Tur::YeniStoklar ? QStringLiteral("YENILER") : QStringLiteral("kampstok"));
    m_grid->setColumns(tur == Tur::YeniStoklar ? yeniStokSutunlari() : kampanyaliSutunlari());
    // The count summary sits on the first column, OEM1 in both tables; columns() is not empty here
    // because both tables list their own columns first.
    m_grid->setSummary(m_grid->columns().first().objectName, velmora::SummaryKind::Count);
    m_grid->setRowHeight(70);
    // The filter lets eventFilter see the grid's resizes.
    m_grid->installEventFilter(this);
    connect(m_grid, &velmora::GridView::doubleClicked, this, [this] {
        guarded([this] {
            const int satir = m_grid->focusedRow();
            // With no focused row the index is negative and nothing opens; the source passed
            // matches this tab's Tur.
            if (satir >= 0)
                m_ortam.sepet->StokSatiriAc(
                    m_tur == Tur::YeniStoklar ? SatirKaynagi::YeniStoklar : SatirKaynagi::Kampanyali, m_veri, satir);
        });
    });
}

void StokBilgiSekmesi::kullaniciTipineUyarla(int tip)
{
    // The table names match those given to columnTable for each kind.
    if (m_tur == Tur::YeniStoklar)
        stokSutunlariniUyarla(*m_grid, "cxGridDBTableView5", tip, true);
    else
        stokSutunlariniUyarla(*m_grid, "cxGridDBTableViewkampanyali", tip, false);
}

void StokBilgiSekmesi::veriGeldi()
{
    // A closed data set leaves the caption as it was.
    if (!m_veri.isOpen())
        return;
    // The caption puts the count before the title, for example "42=Yeni Stoklar".
    m_ortam.sekmeBasligi(this, m_tur == Tur::YeniStoklar ? QStringLiteral("%1=Yeni Stoklar").arg(m_veri.recordCount())
                                                         : QStringLiteral("%1=Kampanyalı").arg(m_veri.recordCount()));
}

bool StokBilgiSekmesi::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid && event->type() == QEvent::Resize)
        guarded([this] { genislikleriAyarla(); });
    // The event is always passed on and never consumed here, so the base filter still sees the
    // resize.
    return YuklenenSekme::eventFilter(watched, event);
}

// cxGrid6Resize, cxkampanyaliResize: the campaign grid keeps its widths while it loads.
void StokBilgiSekmesi::genislikleriAyarla()
{
    if (m_tur == Tur::Kampanyali && !m_grid->isEnabled())
        return;
    // screen() can be null before the tab is on a screen; the tab's own width is used then.
    const QScreen* ekran = screen();
    // The rule gets both the screen width and the grid's current width.
    m_grid->applyWidthRule(ekran ? ekran->geometry().width() : width(), m_grid->width());
}
