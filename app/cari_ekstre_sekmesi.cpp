/*
 * Builds the statement tab: a loaded grid of the customer's account movements, whose balance and
 * sign columns are recomputed locally after each load and whose rows open the matching invoice or
 * collection window. The load goes through YuklenenSekme with CariEkstreVer for the customer
 * number. veriGeldi rewrites the rows while the grid is detached. The context menu item and a
 * double click both run H1Click on the focused row.
 */
#include "cari_ekstre_sekmesi.h"

#include "grid_helpers/veri_yardimcilari.h"
#include "history/ayrinti_faturau.h"
#include "history/ayrinti_tahsilatu.h"
#include "platform/tasks.h"
#include "platform/ui/grid_view.h"
#include "remote/proxim.h"
#include "rules/ekstre_kurallari.h"

#include <QMenu>

using velmora::CellKind;
using velmora::GridColumn;
using velmora::guarded;
using CagriHatasi = SekmeYuklemesi::CagriHatasi;

namespace {

// clang-format off
QVector<GridColumn> ekstreSutunlari()
{
    // BAKIYE and D must arrive in the loaded data, since veriGeldi only overwrites existing
    // fields. IDNO and TURADI stay because H1Click reads them.
    return velmora::columnTable("cxGridDBTableView4",
                        {
                            {.fieldName = "TARIH", .caption = "Tarih", .alignment = Qt::AlignLeft},
                            {.fieldName = "TURADI", .caption = "Tür Adı", .alignment = Qt::AlignLeft},
                            {.fieldName = "EVRAK", .caption = "Evrak No", .alignment = Qt::AlignLeft},
                            {.fieldName = "BORC", .caption = "Borç", .kind = CellKind::Number},
                            {.fieldName = "ALACAK", .caption = "Alacak", .kind = CellKind::Number},
                            {.fieldName = "KUR", .caption = "Kur", .alignment = Qt::AlignLeft},
                            {.fieldName = "BAKIYE", .caption = "Bakiye", .kind = CellKind::Number},
                            {.fieldName = "D", .alignment = Qt::AlignCenter},
                            {.fieldName = "ACIKLAMA", .caption = "Açıklama", .alignment = Qt::AlignLeft},
                            {.fieldName = "CARINO", .visible = false, .offered = false},
                            {.fieldName = "IDNO", .visible = false, .offered = false},
                        });
}
// clang-format on

} // namespace

CariEkstreSekmesi::CariEkstreSekmesi(SekmeOrtami& ortam, velmora::BusyIndicator* gifekstre, QWidget* parent)
    : YuklenenSekme(
          ortam, "sccariekstre", parent, "cxGrid5", gifekstre,
          [](TServerMethods1Client& proxy, const TSonucBilgisi& bilgi) {
              return std::move(proxy.CariEkstreVer(bilgi.CARINO()).sutunlar());
          },
          CagriHatasi::Yakala)
{
    m_veri.setObjectName(QStringLiteral("EKSTRE"));
    m_grid->setColumns(ekstreSutunlari());
    m_grid->setRowHeight(40);
    m_grid->setSummary(QStringLiteral("cxGridDBTableView4BORC"), velmora::SummaryKind::Sum);
    m_grid->setSummary(QStringLiteral("cxGridDBTableView4ALACAK"), velmora::SummaryKind::Sum);

    popekstre = acilirMenu(this, "popekstre");
    menuOgesi(popekstre, "H1", QStringLiteral("Hareket İncele"), this, [this] { H1Click(); });
    connect(m_grid, &velmora::GridView::contextMenuRequested, this,
            [this](int, const QPoint& yer) { popekstre->popup(yer); });
    connect(m_grid, &velmora::GridView::doubleClicked, this, [this] { guarded([this] { H1Click(); }); });
}

void CariEkstreSekmesi::veriGeldi()
{
    // A failed load leaves the data set closed, and then nothing is recomputed.
    if (!m_veri.isOpen())
        return;
    const int borc = m_veri.fieldIndex(QStringLiteral("BORC"));
    const int alacak = m_veri.fieldIndex(QStringLiteral("ALACAK"));
    if (borc < 0 || alacak < 0 || m_veri.fieldIndex(QStringLiteral("BAKIYE")) < 0 ||
        m_veri.fieldIndex(QStringLiteral("D")) < 0)
        return;
    // Debits and credits are collected in row order. yuruyenBakiye returns one balance and sign
    // per movement, indexed like the rows.
    QVector<EkstreHareketi> hareketler;
    hareketler.reserve(m_veri.recordCount());
    for (int satir = 0; satir < m_veri.recordCount(); ++satir)
        hareketler.append({m_veri.value(satir, borc).toDouble(), m_veri.value(satir, alacak).toDouble()});
    const QVector<EkstreBakiyesi> bakiyeler = yuruyenBakiye(hareketler);
    // Each row is edited and posted in turn with controls disabled, then the data set returns to
    // the first record.
    m_veri.disableControls();
    for (int satir = 0; satir < m_veri.recordCount(); ++satir) {
        m_veri.moveTo(satir);
        m_veri.edit();
        m_veri.setValue(QStringLiteral("BAKIYE"), bakiyeler[satir].bakiye);
        m_veri.setValue(QStringLiteral("D"), bakiyeler[satir].isaret);
        m_veri.post();
    }
    m_veri.first();
    m_veri.enableControls();
    // OndalikBicimle runs after the new balances are written.
    OndalikBicimle(m_veri);
}

void CariEkstreSekmesi::H1Click()
{
    const int satir = m_grid->focusedRow();
    if (satir < 0)
        return;
    const QString turadi = m_veri.value(satir, m_veri.fieldIndex(QStringLiteral("TURADI"))).toString();
    const int idno = m_veri.value(satir, m_veri.fieldIndex(QStringLiteral("IDNO"))).toInt();
    // TURADI picks the window: an invoice needs the customer number and IDNO, a collection only
    // IDNO, and Yok opens nothing.
    switch (hareketEvraki(turadi)) {
    case HareketEvraki::Fatura:
        Tayrinti_fatura::Ac(m_ortam.pencere(), m_ortam.bagc, m_ortam.sbilgi.CARINO(), idno);
        break;
    case HareketEvraki::Tahsilat:
        Tayrinti_tahsilat::Ac(m_ortam.pencere(), m_ortam.bagc, idno);
        break;
    case HareketEvraki::Yok:
        break;
    }
}
