/*
 * Builds the list tabs on top of YuklenenSekme, which owns one grid over one data set and lets
 * SekmeYuklemesi fill that data set from a server call that each subclass passes in as a lambda.
 * The constructor gives the load two callbacks. basladi detaches and disables the grid and starts
 * the busy animation. bitti calls veriGeldi while the grid is still detached, reattaches it, then
 * calls izgaraGeldi. Subclasses pick their columns from the table functions here and wire menus
 * and double clicks to detail windows. They may also rewrite the loaded rows: statement balances,
 * file types or download progress. The files tab also streams a document on the user-interface
 * thread and saves it to the desktop folder.
 */
#include "bilgi_sekmeleri.h"

#include "history/ayrinti_faturau.h"
#include "history/ayrinti_siparisu.h"
#include "history/ayrinti_tahsilatu.h"
#include "history/bakiyesiparisleru.h"
#include "history/tekrar_siparis_istegi.h"
#include "history/tumsiparislerU.h"
#include "kullanici_tipi_sutunlari.h"
#include "platform/server_connection.h"
#include "platform/system_hooks.h"
#include "platform/tasks.h"
#include "platform/ui/busy_indicator.h"
#include "platform/ui/grid_view.h"
#include "rules/dosya_kurallari.h"
#include "rules/ekstre_kurallari.h"
#include "sekme_resimleri.h"
#include "sepet_sekmesi.h"
#include "session/baglantiu.h"
#include "session/durum_resimleri.h"
#include "session/uzak_cagri.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QSaveFile>
#include <QScopeGuard>
#include <QScreen>
#include <QVBoxLayout>

using velmora::CellKind;
using velmora::GridColumn;
using velmora::guarded;
using Yukleyici = SekmeYuklemesi::Yukleyici;
using CagriHatasi = SekmeYuklemesi::CagriHatasi;

namespace {

// The columns both stock grids have but hide; some are not offered in the column chooser.
// clang-format off
QVector<GridColumn> gizliStokSutunlari()
{
    // Returns a fresh vector on each call. Both stock grids append it after their own columns, so
    // these hidden fields always sit at the end of each stock table.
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
    // Elsewhere in this file columns are addressed by the view name given here followed by a field
    // name, as in cxGridDBTableView2VERENINNOTU, so renaming a view means changing those strings
    // too. FIYAT is loaded but hidden here. The K column shows an image taken from the set
    // kampanyaResimleri returns.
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
    // Same base as the new stock grid, plus picture, new and status image columns. Here ESKIFIYAT
    // is the list price and FIYAT is shown as the campaign price. DURUM uses only the first six
    // status images (mid(0, 6)).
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

// clang-format off
QVector<GridColumn> oncekiSiparisSutunlari()
{
    // No weights are given; izgaraGeldi best-fits every column after a load and then widens the
    // two note columns. IDNO must stay in the table, because the detail window and the repeat
    // order read it from the focused row.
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

// clang-format off
QVector<GridColumn> ekstreSutunlari()
{
    // BAKIYE and D must be present in the loaded data, or veriGeldi leaves every row untouched;
    // their server values are then overwritten with the running balance and its sign. TURADI and
    // IDNO stay because H1Click needs both to choose and open the document.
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

// clang-format off
QVector<GridColumn> duyuruSutunlari()
{
    // BASLIK is loaded but hidden, leaving the rich-text DUYURU column as the only visible one.
    return velmora::columnTable("cxGridDBTableViewduyuru",
                        {
                            {.fieldName = "BASLIK", .caption = "Başlık", .visible = false},
                            {.fieldName = "DUYURU", .caption = "Duyurular", .weight = 1, .kind = CellKind::RichText},
                        });
}
// clang-format on

QMenu* acilirMenu(QWidget* sahip, const char* ad)
{
    // The menu is parented to the owning widget, so it is deleted together with that widget.
    auto* menu = new QMenu(sahip);
    menu->setObjectName(QLatin1String(ad));
    return menu;
}

// The handler runs through guarded. Connecting with alici as the context object makes Qt drop the
// connection when the receiver is destroyed. The action is returned so a caller can add a
// shortcut, as the repeat order item does.
QAction* menuOgesi(QMenu* menu, const char* ad, const QString& baslik, QObject* alici, std::function<void()> islem)
{
    QAction* oge = menu->addAction(baslik);
    oge->setObjectName(QLatin1String(ad));
    QObject::connect(oge, &QAction::triggered, alici, [islem = std::move(islem)] { guarded(islem); });
    return oge;
}

} // namespace

YuklenenSekme::YuklenenSekme(SekmeOrtami& ortam, const char* ad, QWidget* parent, const char* gridAdi,
                             velmora::BusyIndicator* gif, Yukleyici yukleyici, CagriHatasi cagriHatasi)
    : Sekme(ortam, ad, parent)
    , m_gif(gif)
{
    // The grid starts attached to m_veri; the load callbacks below detach it for the length of
    // each load and attach it again at the end.
    m_grid = new velmora::GridView(this);
    m_grid->setObjectName(QLatin1String(gridAdi));
    m_grid->setHeaderHeight(40);
    m_grid->setDataSet(&m_veri);
    auto* duzen = new QVBoxLayout(this);
    duzen->setContentsMargins(0, 0, 0, 0);
    duzen->addWidget(m_grid);

    // SekmeYuklemesi gets this tab as parent, the data set to fill, the server call and how a
    // failed call is treated; each subclass chooses Yakala or Birak.
    m_yukleme = new SekmeYuklemesi(this, m_veri, std::move(yukleyici), cagriHatasi);
    // While a load runs, the grid is disabled, detached from m_veri and held in update mode, so it
    // reads nothing while the data set is being refilled.
    m_yukleme->basladi = [this] {
        m_gif->start();
        m_grid->setEnabled(false);
        m_grid->setDataSet(nullptr);
        m_grid->beginUpdate();
    };
    // Order matters here. veriGeldi edits rows while the grid is still detached; only then is the
    // grid attached and its update ended. izgaraGeldi then sees the attached, enabled grid with
    // the new rows. bitti also runs after a failed load, which is why the hooks check isOpen. The
    // error message comes only after the animation has stopped.
    m_yukleme->bitti = [this](bool hata) {
        veriGeldi();
        m_grid->setDataSet(&m_veri);
        m_grid->endUpdate();
        m_grid->setEnabled(true);
        izgaraGeldi();
        m_gif->stop();
        if (hata)
            MesajVer(QString::fromUtf8(kBaglantiKurulamiyor), MessageKind::Error, velmora::MessageButton::OK, 0,
                     velmora::MessageButton::OK);
    };
}

void YuklenenSekme::Show()
{
    // Every show starts a new load; DosyalarSekmesi overrides this to load only once.
    yukle();
}

void YuklenenSekme::yukle()
{
    // bagc and sbilgi are read from m_ortam at each call, so a load uses whatever they hold when
    // it starts.
    m_yukleme->baslat(m_ortam.bagc, m_ortam.sbilgi);
}

OncekiSiparislerSekmesi::OncekiSiparislerSekmesi(SekmeOrtami& ortam, velmora::BusyIndicator* gifoncekiler,
                                                 QWidget* parent)
    : YuklenenSekme(
          ortam, "sonceki", parent, "cxGrid3", gifoncekiler,
          [](TServerMethods1Client& proxy, const TSonucBilgisi& bilgi) {
              // Called with the proxy the load supplies; the result's columns are moved out and
              // become the contents of m_veri.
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
    // The repeat order action is also added to the tab itself with a widget-with-children context,
    // so its shortcut works whenever focus is inside the tab, not only while the menu is open.
    QAction* TekrarSiparis1 = menuOgesi(poponceki, "TekrarSiparis1", QStringLiteral("Tekrar Sipariş"), this,
                                        [this] { TekrarSiparis1Click(); });
    TekrarSiparis1->setShortcut(tekrarSiparisKisayolu());
    TekrarSiparis1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(TekrarSiparis1);
    // The row index from the signal is ignored; every command works on the grid's focused row.
    connect(m_grid, &velmora::GridView::contextMenuRequested, this,
            [this](int, const QPoint& yer) { poponceki->popup(yer); });
    connect(m_grid, &velmora::GridView::doubleClicked, this, [this] { guarded([this] { S1Click(); }); });
}

// Runs after each load, so fitting is redone for the new rows; the two note columns are then given
// a fixed width in place of their fitted one.
void OncekiSiparislerSekmesi::izgaraGeldi()
{
    m_grid->bestFitAll();
    m_grid->setColumnWidth(QStringLiteral("cxGridDBTableView2VERENINNOTU"), 200);
    m_grid->setColumnWidth(QStringLiteral("cxGridDBTableView2ALANNOTU"), 200);
}

void OncekiSiparislerSekmesi::S1Click()
{
    // A negative focused row means no row is focused, and nothing opens.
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
    // Needs both a focused row and a basket tab in the environment.
    const int satir = m_grid->focusedRow();
    if (satir < 0 || !m_ortam.sepet)
        return;
    QVector<TekrarSatiri> satirlar;
    const int idno = m_veri.value(satir, m_veri.fieldIndex(QStringLiteral("IDNO"))).toInt();
    // The basket's repeat order dialog opens only if fetching the order's lines succeeds and
    // returns at least one line; a failed or empty order does nothing.
    if (siparisSatirlariniAl(m_ortam.bagc, m_ortam.sbilgi, idno, satirlar) && !satirlar.isEmpty())
        m_ortam.sepet->tekrarSiparisAc(satirlar);
}

void OncekiSiparislerSekmesi::T1Click()
{
    // Unlike the other commands, this one does not depend on the focused row.
    Ttumsiparisler::Ac(m_ortam.pencere(), m_ortam.bagc, m_ortam.sbilgi, 0);
}

// A failed call is treated with Yakala here, as in the previous orders tab; the stock,
// announcement and file tabs use Birak.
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
    // Debit and credit get sum footers, addressed by view name plus field name.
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
    // Runs while the grid is detached; a load that left the data set closed changes nothing.
    if (!m_veri.isOpen())
        return;
    const int borc = m_veri.fieldIndex(QStringLiteral("BORC"));
    const int alacak = m_veri.fieldIndex(QStringLiteral("ALACAK"));
    if (borc < 0 || alacak < 0 || m_veri.fieldIndex(QStringLiteral("BAKIYE")) < 0 ||
        m_veri.fieldIndex(QStringLiteral("D")) < 0)
        return;
    // The first pass collects each row's debit and credit as doubles, in row order. yuruyenBakiye
    // returns one balance and sign per movement in the same order, so the second pass can index
    // bakiyeler by row.
    QVector<EkstreHareketi> hareketler;
    hareketler.reserve(m_veri.recordCount());
    for (int satir = 0; satir < m_veri.recordCount(); ++satir)
        hareketler.append({m_veri.value(satir, borc).toDouble(), m_veri.value(satir, alacak).toDouble()});
    const QVector<EkstreBakiyesi> bakiyeler = yuruyenBakiye(hareketler);
    // Each row is moved to, edited and posted in turn with controls disabled. The data set is put
    // back on the first record before the controls are enabled again.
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
    // OndalikBicimle runs after the balances are written, so it sees the final values.
    OndalikBicimle(m_veri);
}

void CariEkstreSekmesi::H1Click()
{
    const int satir = m_grid->focusedRow();
    if (satir < 0)
        return;
    const QString turadi = m_veri.value(satir, m_veri.fieldIndex(QStringLiteral("TURADI"))).toString();
    const int idno = m_veri.value(satir, m_veri.fieldIndex(QStringLiteral("IDNO"))).toInt();
    // The row's TURADI text decides the window. An invoice opens with the customer number and
    // IDNO, a collection with IDNO alone, and Yok opens nothing.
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

// One class serves both stock tabs. tur picks the tab and grid names, the server call, the data
// set name and the columns. The loader captures tur by value because the lambda is built before
// m_tur is initialised.
StokBilgiSekmesi::StokBilgiSekmesi(SekmeOrtami& ortam, Tur tur, velmora::BusyIndicator* gif, QWidget* parent)
    : YuklenenSekme(
          ortam, tur == Tur::YeniStoklar ? "syeniler" : "skampanyali", parent,
          tur == Tur::YeniStoklar ? "cxGrid6" : "cxkampanyali", gif,
          [tur](TServerMethods1Client& proxy, const TSonucBilgisi& bilgi) {
              if (tur == Tur::YeniStoklar)
                  return std::move(proxy.YenilerVer2(bilgi.CARINO()).sutunlar());
              // Only the campaign list also sends the customer type.
              return std::move(proxy.KampanyaliVer2(bilgi.CARINO(), bilgi.MusteriTipi()).sutunlar());
          },
          CagriHatasi::Birak)
    , m_tur(tur)
{
    m_veri.setObjectName(tur == Tur::YeniStoklar ? QStringLiteral("YENILER") : QStringLiteral("kampstok"));
    m_grid->setColumns(tur == Tur::YeniStoklar ? yeniStokSutunlari() : kampanyaliSutunlari());
    // The count summary goes on whichever column comes first in the chosen table.
    m_grid->setSummary(m_grid->columns().first().objectName, velmora::SummaryKind::Count);
    m_grid->setRowHeight(70);
    // The tab watches the grid's own events to react to its resizes in eventFilter.
    m_grid->installEventFilter(this);
    connect(m_grid, &velmora::GridView::doubleClicked, this, [this] {
        guarded([this] {
            const int satir = m_grid->focusedRow();
            // The basket's stock line dialog gets the data set, the row and which list the row
            // came from, and reads the row itself.
            if (satir >= 0)
                m_ortam.sepet->StokSatiriAc(
                    m_tur == Tur::YeniStoklar ? SatirKaynagi::YeniStoklar : SatirKaynagi::Kampanyali, m_veri, satir);
        });
    });
}

void StokBilgiSekmesi::kullaniciTipineUyarla(int tip)
{
    // The view name must match the one the grid's columns were built with; the last flag is true
    // only for the new stock grid.
    if (m_tur == Tur::YeniStoklar)
        stokSutunlariniUyarla(*m_grid, "cxGridDBTableView5", tip, true);
    else
        stokSutunlariniUyarla(*m_grid, "cxGridDBTableViewkampanyali", tip, false);
}

void StokBilgiSekmesi::veriGeldi()
{
    if (!m_veri.isOpen())
        return;
    // Puts the record count into the caption as count=name, e.g. 12 rows give 12=Yeni Stoklar; a
    // failed load leaves the caption as it was.
    m_ortam.sekmeBasligi(this, m_tur == Tur::YeniStoklar ? QStringLiteral("%1=Yeni Stoklar").arg(m_veri.recordCount())
                                                         : QStringLiteral("%1=Kampanyalı").arg(m_veri.recordCount()));
}

bool StokBilgiSekmesi::eventFilter(QObject* watched, QEvent* event)
{
    // Only resizes of the grid itself adjust widths; the base filter's answer is returned, so this
    // code never swallows the event.
    if (watched == m_grid && event->type() == QEvent::Resize)
        guarded([this] { genislikleriAyarla(); });
    return YuklenenSekme::eventFilter(watched, event);
}

// cxGrid6Resize, cxkampanyaliResize: the campaign grid keeps its widths while it loads.
void StokBilgiSekmesi::genislikleriAyarla()
{
    if (m_tur == Tur::Kampanyali && !m_grid->isEnabled())
        return;
    // The width rule gets the width of the screen the tab is on, or the tab's own width when it
    // has no screen, together with the grid's current width.
    const QScreen* ekran = screen();
    m_grid->applyWidthRule(ekran ? ekran->geometry().width() : width(), m_grid->width());
}

DuyurularSekmesi::DuyurularSekmesi(SekmeOrtami& ortam, velmora::BusyIndicator* gifduyuru, QWidget* parent)
    : YuklenenSekme(
          ortam, "sTabSheetduyuru", parent, "cxGridduyuru", gifduyuru,
          [](TServerMethods1Client& proxy, const TSonucBilgisi&) { return std::move(proxy.DuyuruVer().sutunlar()); },
          CagriHatasi::Birak)
{
    m_veri.setObjectName(QStringLiteral("duyurular"));
    m_grid->setColumns(duyuruSutunlari());
    m_grid->setFooterVisible(false);
}

BakiyelerSekmesi::BakiyelerSekmesi(SekmeOrtami& ortam, QWidget* parent)
    : Sekme(ortam, "sTabbakiyeler", parent)
{
    // An empty layout is installed so Show can add the embedded window through layout().
    auto* duzen = new QVBoxLayout(this);
    duzen->setContentsMargins(0, 0, 0, 0);
}

// sTabbakiyelerShow
void BakiyelerSekmesi::Show()
{
    // Freeing the window from an earlier show first keeps a single embedded window, even if Show
    // runs twice without a Hide.
    Hide();
    // Gom builds a new window with this tab as parent, loaded for the current connection and
    // customer.
    benimbakiyesiparisler = Tbakiyesiparisler::Gom(this, m_ortam.bagc, m_ortam.sbilgi);
    layout()->addWidget(benimbakiyesiparisler);
}

// sTabbakiyelerHide
void BakiyelerSekmesi::Hide()
{
    // Deleting a null pointer does nothing, so Hide is harmless before any Show; resetting to null
    // stops a later Hide from freeing the window twice.
    delete benimbakiyesiparisler;
    benimbakiyesiparisler = nullptr;
}

namespace {

// clang-format off
QVector<GridColumn> dosyaSutunlari()
{
    // The BUTTON column has no field and is known only by its object name. SIRANO identifies a row
    // for downloads and progress, DOSYAYOL decides the TUR image, and ILERI holds the value the
    // progress bar shows.
    return velmora::columnTable("cxGridDBTableViewdosyalar",
                        {
                            {.fieldName = "SIRANO", .visible = false, .offered = false},
                            {.fieldName = "TUR", .caption = "Tür", .weight = 1, .kind = CellKind::Image, .alignment = Qt::AlignCenter, .width = 60, .images = dosyaTuruResimleri()},
                            {.fieldName = "ACIKLAMA", .caption = "Dosya Açıklama", .weight = 8, .width = 420},
                            {.objectName = "BUTTON", .caption = "İndir", .weight = 1, .kind = CellKind::Button, .width = 90, .buttonText = "İndir"},
                            {.fieldName = "DOSYAYOL", .visible = false, .offered = false},
                            {.fieldName = "ILERI", .caption = "ILERI", .weight = 3, .kind = CellKind::Progress, .width = 220},
                        });
}
// clang-format on

// What went wrong while saving a downloaded document.
class DosyaYazmaHatasi : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The class name goes into the download error message. A RemoteError, such as the one a failed
// read throws, and a saving error are named by their type; anything else is reported as Exception.
QString hataSinifi(const std::exception& e)
{
    if (dynamic_cast<const velmora::RemoteError*>(&e))
        return QStringLiteral("RemoteError");
    if (dynamic_cast<const DosyaYazmaHatasi*>(&e))
        return QStringLiteral("DosyaYazmaHatasi");
    return QStringLiteral("Exception");
}

} // namespace

DosyalarSekmesi::DosyalarSekmesi(SekmeOrtami& ortam, velmora::BusyIndicator* gifdosyalar, QWidget* parent)
    : YuklenenSekme(
          ortam, "tabdosya", parent, "cxgriddosyalar", gifdosyalar,
          [](TServerMethods1Client& proxy, const TSonucBilgisi&) {
              return std::move(proxy.DosyaListesi2().sutunlar());
          },
          CagriHatasi::Birak)
{
    m_veri.setObjectName(QStringLiteral("dosyatable"));
    m_grid->setColumns(dosyaSutunlari());
    m_grid->setRowHeight(58);
    m_grid->setFooterVisible(false);
    m_grid->setFilterButtonsVisible(false);
    // The column name from the signal is ignored; only the row is passed on.
    connect(m_grid, &velmora::GridView::buttonClicked, this, [this](const QString&, int satir) {
        guarded([this, satir] { cxGridDBTableViewdosyalarBUTTONPropertiesButtonClick(satir); });
    });
}

// tabdosyaShow: a loaded list stays for the rest of the run; nothing reloads during a download.
void DosyalarSekmesi::Show()
{
    // A load that leaves the data set closed is tried again on the next show.
    if (_indirmeyapiliyormu || m_veri.isOpen())
        return;
    yukle();
}

void DosyalarSekmesi::veriGeldi()
{
    if (!m_veri.isOpen())
        return;
    // Caption as count=name, e.g. 5 files give 5=Dosyalar.
    m_ortam.sekmeBasligi(this, QStringLiteral("%1=Dosyalar").arg(m_veri.recordCount()));
    // Each row's TUR comes from its DOSYAYOL through dosyaTuru, and each progress bar starts at 0;
    // controls stay disabled while the rows are edited.
    const int yol = m_veri.fieldIndex(QStringLiteral("DOSYAYOL"));
    m_veri.disableControls();
    for (int satir = 0; satir < m_veri.recordCount(); ++satir) {
        m_veri.moveTo(satir);
        m_veri.edit();
        m_veri.setValue(QStringLiteral("TUR"), dosyaTuru(m_veri.value(satir, yol).toString()));
        m_veri.setValue(QStringLiteral("ILERI"), 0);
        m_veri.post();
    }
    m_veri.first();
    m_veri.enableControls();
}

// The columns share the tab's width by their weights, the description taking most.
void DosyalarSekmesi::izgaraGeldi()
{
    // Runs once the grid is attached and enabled, so the new rows are laid out at the grid's
    // current width.
    m_grid->applyWeightWidths(m_grid->width());
}

void DosyalarSekmesi::resizeEvent(QResizeEvent* event)
{
    YuklenenSekme::resizeEvent(event);
    // Widths are shared out again on every resize of the tab, not only after a load.
    m_grid->applyWeightWidths(m_grid->width());
}

void DosyalarSekmesi::cxGridDBTableViewdosyalarBUTTONPropertiesButtonClick(int satir)
{
    // A click is ignored while a download runs, or if the row is outside the loaded rows.
    if (_indirmeyapiliyormu || satir < 0 || satir >= m_veri.recordCount())
        return;
    // The clicked row becomes the focused row before the question is asked; only a Yes answer
    // starts the download.
    m_grid->setFocusedRow(satir);
    const int sirano = m_veri.value(satir, m_veri.fieldIndex(QStringLiteral("SIRANO"))).toInt();
    const QString aciklama = m_veri.value(satir, m_veri.fieldIndex(QStringLiteral("ACIKLAMA"))).toString();
    if (MesajVer(QStringLiteral("Belge: %1\r\nİndirmek İstiyor musunuz ?").arg(aciklama), MessageKind::Confirmation,
                 velmora::MessageButton::Yes | velmora::MessageButton::No, 0,
                 velmora::MessageButton::Yes) == velmora::MessageResult::Yes)
        BelgeIndir(sirano);
}

// Streams the document in pieces of 1 KiB, the row's bar following, on the user-interface
// thread; pending events are processed after every piece so the window stays usable. The flag
// refuses a second download and a reload until this one has ended, however it ends.
void DosyalarSekmesi::BelgeIndir(int sirano)
{
    // Set first, so Show and further button clicks are refused even while processEvents runs
    // below.
    _indirmeyapiliyormu = true;
    const QPointer<DosyalarSekmesi> bu(this);
    // The guard runs on every exit, whether by return or by exception. The QPointer stops it from
    // writing into a tab that was deleted during processEvents.
    const auto bitti = qScopeGuard([bu] {
        if (bu)
            bu->_indirmeyapiliyormu = false;
    });
    // The download runs over a clone of the connection, not over bagc itself.
    const auto klon = m_ortam.bagc.clone();
    // The row's bar is reset to 0 before the request.
    ileriYaz(sirano, 0);
    // A server that cannot be reached goes to the error report; a failed download is reported here.
    uzakCagri(
        *klon,
        [&](TServerMethods1Client& proxy) {
            try {
                qint64 size = 0;
                QString adi;
                // The server fills in size with the document's length and adi with its name. A
                // size of zero or less ends the download with no message and the bar at 0.
                velmora::RemoteStream* akis = proxy.BelgeIndir(sirano, size, adi);
                if (size <= 0)
                    return;
                QByteArray belge;
                char blok[1024];
                while (!akis->atEnd()) {
                    const qint64 okunan = akis->read(blok, sizeof blok);
                    // A read of zero or less before atEnd is raised as a transport RemoteError,
                    // which the catch below reports.
                    if (okunan <= 0)
                        throw velmora::RemoteError(velmora::RemoteError::Kind::Transport, akis->errorString());
                    belge.append(blok, static_cast<qsizetype>(okunan));
                    // indirmeYuzdesi gets the bytes received so far and the expected total, e.g.
                    // 3072 and 10240 after the third piece of a 10240-byte document.
                    ileriYaz(sirano, indirmeYuzdesi(belge.size(), size));
                    QApplication::processEvents();
                    // processEvents can run handlers that delete the tab; then bu is null and the
                    // loop stops before touching any member again.
                    if (!bu)
                        return;
                }
                // The document is saved only when the received byte count equals size exactly; any
                // other length is dropped without a message.
                if (belge.size() == size)
                    kaydetVeAc(adi, belge);
            } catch (const std::exception& e) {
                // Both remote errors and saving errors thrown above end here, with hataSinifi
                // naming their class.
                MesajVer(QStringLiteral("Hata: %1: %2").arg(hataSinifi(e), QString::fromUtf8(e.what())),
                         MessageKind::Error, velmora::MessageButton::OK, 0, velmora::MessageButton::OK);
            }
        },
        Acilis::Dogrudan);
}

void DosyalarSekmesi::ileriYaz(int sirano, int ileri)
{
    // locate makes the row with this SIRANO the current record, and edit and post then write ILERI
    // there. A closed data set or an unknown number leaves everything as it was.
    if (!m_veri.isOpen() || !m_veri.locate(QStringLiteral("SIRANO"), sirano))
        return;
    m_veri.edit();
    m_veri.setValue(QStringLiteral("ILERI"), ileri);
    m_veri.post();
}

// The document goes to the desktop under the last part of the name the server gave, next to any
// file of that name rather than over it, and is written whole or not at all. Only documents are
// opened; anything else is shown in its folder.
void DosyalarSekmesi::kaydetVeAc(const QString& adi, const QByteArray& belge)
{
    const QString masaustu = velmora::systemHooks().desktopFolder();
    // An empty desktop path, or a folder that cannot be created, throws DosyaYazmaHatasi, which
    // BelgeIndir reports.
    if (masaustu.isEmpty())
        throw DosyaYazmaHatasi("SHGetPathFromIDList failed : invalid pidl");
    const QDir klasor(masaustu);
    if (!klasor.mkpath(QStringLiteral(".")))
        throw DosyaYazmaHatasi(QStringLiteral("%1 oluşturulamadı").arg(masaustu).toStdString());
    // guvenliDosyaAdi reduces the server's name, and bosDosyaAdi picks a name for which the exists
    // check in this folder is false.
    const QString ad =
        bosDosyaAdi(guvenliDosyaAdi(adi), [&klasor](const QString& aday) { return klasor.exists(aday); });
    const QString yol = klasor.filePath(ad);
    QSaveFile dosya(yol);
    // QSaveFile writes to a temporary file and renames it on commit; with the direct-write
    // fallback off, a failed rename leaves no partial file at the path.
    dosya.setDirectWriteFallback(false);
    // Opening, writing every byte and committing must all succeed; any failure throws with the
    // path and the file's error string.
    if (!dosya.open(QIODevice::WriteOnly) || dosya.write(belge) != belge.size() || !dosya.commit())
        throw DosyaYazmaHatasi(QStringLiteral("%1 yazılamadı: %2").arg(yol, dosya.errorString()).toStdString());
    velmora::systemHooks().playSound(velmora::SystemSound::Asterisk);
    // belgeMi decides between opening the file itself and opening its folder.
    velmora::systemHooks().shellOpen(belgeMi(ad) ? yol : klasor.absolutePath(), QString());
}
