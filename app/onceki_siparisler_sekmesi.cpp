/*
 * Builds the previous orders tab. Its grid is loaded through YuklenenSekme from the server's
 * previous-orders call for the session's account. A context menu opens an order's detail, the
 * order balances, all orders, or a reorder. The order actions read IDNO from the focused grid row
 * and do nothing when no row is focused. A reorder fetches the order's lines and hands them to the
 * basket tab, which is reached through the shared SekmeOrtami and may be null.
 */
#include "onceki_siparisler_sekmesi.h"

#include "history/ayrinti_siparisu.h"
#include "history/bakiyesiparisleru.h"
#include "history/tekrar_siparis_istegi.h"
#include "history/tumsiparislerU.h"
#include "platform/tasks.h"
#include "platform/ui/grid_view.h"
#include "remote/proxim.h"
#include "sekme_resimleri.h"
#include "sepet_sekmesi.h"

#include <QAction>
#include <QMenu>

using velmora::CellKind;
using velmora::GridColumn;
using velmora::guarded;
using CagriHatasi = SekmeYuklemesi::CagriHatasi;

namespace {

// clang-format off
QVector<GridColumn> oncekiSiparisSutunlari()
{
    // izgaraGeldi addresses columns by this view name followed by the field, so renaming the view
    // means changing those names too. Columns with offered false cannot be picked from the column
    // chooser. CARIKOD and CARIADI start hidden but can be picked.
    return velmora::columnTable("cxGridDBTableView2",
                        {
                            {.fieldName = "IDNO", .caption = "Sipariş No"},
                            {.fieldName = "TARIH", .caption = "Tarih"},
                            {.fieldName = "KARGO", .caption = "Kargo Türü"},
                            {.fieldName = "TESLIM", .caption = "Teslim"},
                            {.fieldName = "VEREN", .caption = "Veren"},
                            {.fieldName = "VERGI", .caption = "Vergi Tutarı", .kind = CellKind::Number},
                            {.fieldName = "NETTUTAR", .caption = "Net Tutar", .kind = CellKind::Number},
                            {.fieldName = "TUTAR", .caption = "Tutar", .kind = CellKind::Number},
                            {.fieldName = "DURUM", .caption = "Durum"},
                            {.fieldName = "KARGOADI", .caption = "Kargo Adı"},
                            {.fieldName = "VERENINNOTU", .caption = "Verenin Notu"},
                            {.fieldName = "ALANNOTU", .caption = "Alanın Notu"},
                            {.fieldName = "CARINO", .visible = false, .offered = false},
                            {.fieldName = "KUR", .caption = "Kur", .visible = false, .offered = false},
                            {.fieldName = "KURTL", .caption = "Kur TL", .visible = false, .offered = false},
                            {.fieldName = "VERENIDNO", .visible = false, .offered = false},
                            {.fieldName = "CARIKOD", .caption = "Cari Kod", .visible = false},
                            {.fieldName = "CARIADI", .caption = "Cari Adı", .visible = false},
                        });
}
// clang-format on

} // namespace

OncekiSiparislerSekmesi::OncekiSiparislerSekmesi(SekmeOrtami& ortam, velmora::BusyIndicator* gifoncekiler,
                                                 QWidget* parent)
    : YuklenenSekme(
          ortam, "sonceki", parent, "cxGrid3", gifoncekiler,
          [](TServerMethods1Client& proxy, const TSonucBilgisi& bilgi) {
              // Asks for the orders of the session's account (CARINO) and moves the call's result
              // columns out as the tab's data.
              return std::move(proxy.OncekiSiparisler(bilgi.CARINO()).sutunlar());
          },
          CagriHatasi::Yakala)
{
    m_veri.setObjectName(QStringLiteral("ONCEKILER"));
    m_grid->setColumns(oncekiSiparisSutunlari());
    m_grid->setRowHeight(70);

    poponceki = acilirMenu(this, "poponceki");
    menuOgesi(poponceki, "S1", QStringLiteral("Siparişi İncele"), this, [this] { S1Click(); });
    poponceki->addSeparator();
    menuOgesi(poponceki, "SipariBakiyeleriniz1", QStringLiteral("Sipariş Bakiyeleriniz"), this,
              [this] { SipariBakiyeleriniz1Click(); });
    poponceki->addSeparator();
    menuOgesi(poponceki, "T1", QStringLiteral("Tüm Siparişler"), this, [this] { T1Click(); });
    poponceki->addSeparator();
    QAction* TekrarSiparis1 = menuOgesi(poponceki, "TekrarSiparis1", QStringLiteral("Tekrar Sipariş"), this,
                                        [this] { TekrarSiparis1Click(); });
    // The shortcut is scoped to this widget and its children, so it does not act as a window-wide
    // key. It fires only while the focus is inside this tab.
    TekrarSiparis1->setShortcut(tekrarSiparisKisayolu());
    TekrarSiparis1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Adding the action to the tab itself is what makes the key work while the context menu is
    // closed.
    addAction(TekrarSiparis1);
    connect(m_grid, &velmora::GridView::contextMenuRequested, this,
            [this](int, const QPoint& yer) { poponceki->popup(yer); });
    // Double-clicking a row opens that order's detail, the same as "Siparişi İncele".
    connect(m_grid, &velmora::GridView::doubleClicked, this, [this] { guarded([this] { S1Click(); }); });
}

void OncekiSiparislerSekmesi::izgaraGeldi()
{
    // Best fit sizes every column to its content first. The two note columns are then fixed at 200
    // so that long notes do not stretch the grid.
    m_grid->bestFitAll();
    m_grid->setColumnWidth(QStringLiteral("cxGridDBTableView2VERENINNOTU"), 200);
    m_grid->setColumnWidth(QStringLiteral("cxGridDBTableView2ALANNOTU"), 200);
}

void OncekiSiparislerSekmesi::S1Click()
{
    const int satir = m_grid->focusedRow();
    if (satir < 0)
        return;
    const int idno = m_veri.value(satir, m_veri.fieldIndex(QStringLiteral("IDNO"))).toInt();
    Tayrinti_siparis::Ac(m_ortam.pencere(), m_ortam.bagc, m_ortam.sbilgi, idno);
}

void OncekiSiparislerSekmesi::SipariBakiyeleriniz1Click()
{
    Tbakiyesiparisler::SiparisBakiyeleriniz(m_ortam.pencere(), m_ortam.bagc, m_ortam.sbilgi);
}

void OncekiSiparislerSekmesi::TekrarSiparis1Click()
{
    const int satir = m_grid->focusedRow();
    // Without a basket tab the lines have nowhere to go, so the reorder is dropped without a
    // message.
    if (satir < 0 || !m_ortam.sepet)
        return;
    QVector<TekrarSatiri> satirlar;
    const int idno = m_veri.value(satir, m_veri.fieldIndex(QStringLiteral("IDNO"))).toInt();
    // The basket is opened only when the lines were read and there is at least one of them.
    if (siparisSatirlariniAl(m_ortam.bagc, m_ortam.sbilgi, idno, satirlar) && !satirlar.isEmpty())
        m_ortam.sepet->tekrarSiparisAc(satirlar);
}

void OncekiSiparislerSekmesi::T1Click()
{
    Ttumsiparisler::Ac(m_ortam.pencere(), m_ortam.bagc, m_ortam.sbilgi, 0);
}
