/*
 * Lists the open order balances of an account and lets the user delete a balance, change its
 * quantity or price, or reorder a whole order, all from the grid's context menu. The window serves
 * three openers: embedded in a tab (Gom), as a modal dialog for the session's account
 * (SiparisBakiyeleriniz), or maximized for a chosen account through a copy of the session info
 * (CariBakiyeleri). For each opener, acanaGoreAyarla picks the columns and menu items from the
 * customer type. BakiyeAlalim reloads bakiyesepet, recomputes the totals and refreshes the footer,
 * and each focus change fetches the footer of that line's order into asagi. Every change goes
 * through degisiklikGonder, which reloads the whole list when it succeeds.
 */
#include "bakiyesiparisleru.h"

#include "bakiyedegistiru.h"
#include "fiyatdegistiru.h"
#include "gecmis_ortak.h"
#include "grid_helpers/durum_resimleri.h"
#include "grid_helpers/veri_yardimcilari.h"
#include "platform/tasks.h"
#include "platform/ui/grid_view.h"
#include "rules/number_format.h"
#include "rules/siparis_kurallari.h"
#include "session/baglantiu.h"
#include "session/uzak_cagri.h"
#include "tekrar_siparis_istegi.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

using velmora::CellKind;
using velmora::GridColumn;
using velmora::guarded;

namespace {

// Shared by columnTable and sutun; both must build names from the same view name.
const char kGorunum[] = "cxGridDBTableView1";

// The qualified name that setSummary and setColumnShown expect, for example for "ILKFIYAT".
QString sutun(const char* alan)
{
    return velmora::columnName(kGorunum, alan);
}

// clang-format off
QVector<GridColumn> bakiyeSutunlari()
{
    // ILKFIYAT, ELDEKI, ALINANSIPARIS and VERILENSIPARIS start hidden and not offered;
    // acanaGoreAyarla shows them per opener and customer type. DURUM draws images 0 to 5 of
    // durumResimleri. IDNO appears twice, the second entry named IDNO1 so the two columns have
    // different object names.
    return velmora::columnTable(kGorunum, {
        {.fieldName = "VERILISTARIHI", .caption = "Sipariş Tarihi", .weight = 1},
        {.fieldName = "BARKOD", .caption = "Barkod", .weight = 2},
        {.fieldName = "FINISHKOD", .caption = "FinishKod", .weight = 2},
        {.fieldName = "OEMNO", .caption = "OEMNo", .weight = 2},
        {.fieldName = "STOKADI", .caption = "Stok Açıklama", .weight = 3},
        {.fieldName = "MIKTAR", .caption = "Miktar", .weight = 1, .kind = CellKind::Number},
        {.fieldName = "BIRIMFIYAT", .caption = "Birim Fiyat", .weight = 1, .kind = CellKind::Number},
        {.fieldName = "ILKFIYAT", .caption = "İlk Fiyat", .weight = 1, .visible = false, .offered = false, .kind = CellKind::Number},
        {.fieldName = "TUTAR", .caption = "Tutar", .weight = 1, .kind = CellKind::Number},
        {.fieldName = "INDIRIMYAZI", .caption = "İn.Oranı%", .weight = 2},
        {.fieldName = "NETBIRIMFIYAT", .caption = "Net Fiyat", .weight = 1, .kind = CellKind::Number},
        {.fieldName = "KDV", .caption = "KDV", .weight = 1, .kind = CellKind::Number},
        {.fieldName = "VERGITUTARI", .caption = "Vergi Tutarı", .weight = 1, .kind = CellKind::Number},
        {.fieldName = "NETTUTAR", .caption = "Net Tutar", .weight = 1, .kind = CellKind::Number},
        {.fieldName = "VEREN", .caption = "Veren", .weight = 1},
        {.fieldName = "TESLIMEDILEN", .caption = "Teslim Edilen", .weight = 1, .kind = CellKind::Number},
        {.fieldName = "KALAN", .caption = "Kalan Bakiye", .weight = 1, .kind = CellKind::Number},
        {.fieldName = "ELDEKI", .caption = "Eldeki", .weight = 1, .visible = false, .offered = false, .kind = CellKind::Number},
        {.fieldName = "DURUM", .caption = "Durum", .weight = 1, .kind = CellKind::Image, .images = durumResimleri().mid(0, 6)},
        {.fieldName = "ALINANSIPARIS", .caption = "ALINANSIPARIS", .weight = 1, .visible = false, .offered = false, .kind = CellKind::Number},
        {.fieldName = "VERILENSIPARIS", .caption = "VERILENSIPARIS", .weight = 1, .visible = false, .offered = false, .kind = CellKind::Number},
        {.fieldName = "SIRANO", .visible = false, .offered = false},
        {.fieldName = "SIPARISNO", .caption = "Sipariş No", .visible = false, .offered = false},
        {.fieldName = "TARIH", .caption = "Tarih", .visible = false},
        {.fieldName = "AKTAR", .visible = false, .offered = false},
        {.fieldName = "STOKNO", .visible = false, .offered = false},
        {.fieldName = "INDIRIMORANI1", .caption = "İn.Oranı%", .visible = false, .kind = CellKind::Number},
        {.fieldName = "INDIRIMORANI2", .caption = "INDIRIMORANI2", .visible = false, .kind = CellKind::Number},
        {.fieldName = "INDIRIMORANI3", .caption = "INDIRIMORANI3", .visible = false, .kind = CellKind::Number},
        {.fieldName = "INDIRIMORANI4", .caption = "INDIRIMORANI4", .visible = false, .kind = CellKind::Number},
        {.fieldName = "INDIRIMTUTAR", .caption = "İndirim Tutar", .visible = false, .offered = false, .kind = CellKind::Number},
        {.fieldName = "KUR", .caption = "Kur", .visible = false},
        {.fieldName = "KURTL", .visible = false, .offered = false, .kind = CellKind::Number},
        {.fieldName = "VERENIDNO", .visible = false, .offered = false},
        {.fieldName = "SAAT", .caption = "Saat", .visible = false},
        {.fieldName = "TESLIMID", .visible = false, .offered = false},
        {.fieldName = "KARGOID", .visible = false, .offered = false},
        {.fieldName = "ACIKLAMA", .caption = "Açıklama", .visible = false},
        {.fieldName = "IDNO", .visible = false, .offered = false},
        {.fieldName = "VERENSIRANO", .visible = false, .offered = false},
        {.fieldName = "CARIKOD", .caption = "Cari Kod", .visible = false, .offered = false},
        {.fieldName = "CARIADI", .caption = "Cari Adı", .visible = false, .offered = false},
        {.fieldName = "OEM1", .caption = "OEM1", .visible = false},
        {.fieldName = "OEM3", .caption = "OEM3", .visible = false},
        {.fieldName = "OEM2", .caption = "OEM2", .visible = false},
        {.fieldName = "OEM4", .caption = "OEM4", .visible = false},
        {.fieldName = "STOK_STOKNO", .visible = false, .offered = false},
        {.fieldName = "URETICIKODU", .visible = false, .offered = false},
        {.fieldName = "DIGERADI", .caption = "DIGERADI", .visible = false},
        {.fieldName = "DPKOD", .caption = "DPKOD", .visible = false},
        {.fieldName = "MARKA", .caption = "Marka", .visible = false},
        {.fieldName = "MODEL", .caption = "Model", .visible = false},
        {.fieldName = "ANAGRUP", .caption = "Ana Grup", .visible = false},
        {.fieldName = "OZELKOD", .caption = "Özel Kod", .visible = false},
        {.fieldName = "PKOD", .caption = "PKOD", .visible = false},
        {.fieldName = "TESLIM", .visible = false, .offered = false},
        {.fieldName = "KARGO", .visible = false, .offered = false},
        {.objectName = "IDNO1", .fieldName = "IDNO", .visible = false, .offered = false},
        {.fieldName = "STOKHAR_NO", .visible = false, .offered = false},
    });
}
// clang-format on

// Numbers as the quantity dialog shows them: no thousands separators, no fixed decimals.
QString genelSayi(double d)
{
    // Uses the default locale's decimal separator, with up to 15 significant digits and no
    // trailing zeros: 1234.5 shows as "1234.5" and 3.0 as "3".
    QLocale yerel;
    yerel.setNumberOptions(QLocale::OmitGroupSeparator);
    return yerel.toString(d, 'g', 15);
}

void reddedildi(const QString& metin)
{
    // One error box with OK as its only and default button; it reports the rejected changes.
    MesajVer(metin, MessageKind::Error, MessageButton::OK, 0, MessageButton::OK);
}

QLabel* degerEtiketi(QWidget* sahip, const char* ad)
{
    auto* etiket = new QLabel(sahip);
    etiket->setObjectName(QLatin1String(ad));
    return etiket;
}

} // namespace

// bagim and bilgi are kept as references, so the caller must keep both alive as long as the window
// exists.
Tbakiyesiparisler::Tbakiyesiparisler(QWidget* owner, velmora::ServerConnection& bagim_, TSonucBilgisi& bilgi_)
    : QDialog(owner)
    , bagim(bagim_)
    , bilgi(bilgi_)
{
    setObjectName(QStringLiteral("bakiyesiparisler"));
    setWindowTitle(QStringLiteral("Bakiye Siparişler"));
    bakiyesepet.setObjectName(QStringLiteral("bakiyesepet"));

    cxGrid2 = new velmora::GridView(this);
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    cxGrid2->setColumns(bakiyeSutunlari());
    cxGrid2->setRowHeight(40);
    cxGrid2->setHeaderHeight(40);
    cxGrid2->setSummary(sutun("VERILISTARIHI"), velmora::SummaryKind::Count);
    cxGrid2->setSummary(sutun("MIKTAR"), velmora::SummaryKind::Sum);
    cxGrid2->setSummary(sutun("KALAN"), velmora::SummaryKind::Sum);
    cxGrid2->setDataSet(&bakiyesepet);
    cxGrid2->installEventFilter(this);
    // Each focus change refreshes the footer from the server; guarded wraps the call.
    connect(cxGrid2, &velmora::GridView::focusedRowChanged, this,
            [this](int satir) { guarded([&] { cxGridDBTableView1FocusedRecordChanged(satir); }); });

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // Adds a menu action wired to a member function through a pointer, with the call run inside
    // guarded.
    auto oge = [this](const char* ad, const QString& baslik, void (Tbakiyesiparisler::*islem)()) {
        QAction* a = PopupMenu1->addAction(baslik);
        a->setObjectName(QLatin1String(ad));
        connect(a, &QAction::triggered, this, [this, islem] { guarded([this, islem] { (this->*islem)(); }); });
        return a;
    };
    B1 = oge("B1", QStringLiteral("Bakiyeyi Sil"), &Tbakiyesiparisler::B1Click);
    PopupMenu1->addSeparator();
    B2 = oge("B2", QStringLiteral("Bakiye Değiştir"), &Tbakiyesiparisler::B2Click);
    PopupMenu1->addSeparator();
    F1 = oge("F1", QStringLiteral("Fiyat Değiştir"), &Tbakiyesiparisler::F1Click);
    // Hidden by default; acanaGoreAyarla shows the price change only for customer type 2.
    F1->setVisible(false);
    PopupMenu1->addSeparator();
    TekrarSiparis1 = oge("TekrarSiparis1", QStringLiteral("Tekrar Sipariş"), &Tbakiyesiparisler::TekrarSiparis1Click);
    // The shortcut is scoped to this window and its children and is added to the window itself, so
    // it works from the grid without the menu open.
    TekrarSiparis1->setShortcut(tekrarSiparisKisayolu());
    TekrarSiparis1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(TekrarSiparis1);
    connect(cxGrid2, &velmora::GridView::contextMenuRequested, this,
            [this](int, const QPoint& yer) { PopupMenu1->popup(yer); });

    // The legend of the stock states under the grid.
    auto* lejant = new QWidget(this);
    lejant->setObjectName(QStringLiteral("lejant"));
    auto* lejantYatay = new QHBoxLayout(lejant);
    lejantYatay->setContentsMargins(10, 0, 10, 0);
    lejantYatay->addWidget(new QLabel(QStringLiteral("Durum Açıklaması:"), lejant));
    // The legend order differs from the numeric one; each number indexes durumResimleri, the same
    // images the DURUM column shows.
    for (int durum : {1, 2, 3, 5, 4, 0}) {
        auto* resim = new QLabel(lejant);
        resim->setPixmap(durumResimleri()[durum]);
        lejantYatay->addWidget(resim);
        lejantYatay->addWidget(new QLabel(durumLejantBasligi(durum), lejant));
    }
    lejantYatay->addStretch();

    // The footer of the focused line's order.
    auto* bilgiler = new QGroupBox(QStringLiteral("Sipariş Bilgileri"), this);
    auto* bilgiIzgara = new QGridLayout(bilgiler);
    auto bilgiSatiri = [&](int satir, const char* baslik, QLabel*& etiket, const char* ad) {
        bilgiIzgara->addWidget(new QLabel(QString::fromUtf8(baslik), bilgiler), satir, 0);
        etiket = degerEtiketi(bilgiler, ad);
        bilgiIzgara->addWidget(etiket, satir, 1);
    };
    bilgiSatiri(0, "Sipariş Durumu:", _sipdurun, "_sipdurun");
    bilgiSatiri(1, "Teslim Cinsi:", _teslimcinsi, "_teslimcinsi");
    bilgiSatiri(2, "Kargo Cinsi:", _kargocinsi, "_kargocinsi");
    bilgiSatiri(3, "Kargo:", _kargo, "_kargo");
    bilgiSatiri(4, "Veren:", _veren, "_veren");

    auto mesajKutusu = [this](const char* baslik, QPlainTextEdit*& kutu, const char* ad) {
        auto* grup = new QGroupBox(QString::fromUtf8(baslik), this);
        kutu = new QPlainTextEdit(grup);
        kutu->setObjectName(QLatin1String(ad));
        auto* d = new QVBoxLayout(grup);
        d->addWidget(kutu);
        return grup;
    };
    QGroupBox* sizinGrubu = mesajKutusu("Mesajınız:", _sizin, "_sizin");
    QGroupBox* bizimGrubu = mesajKutusu("Siparişi Alanın Notu:", _bizim, "_bizim");

    auto* tutar = new QGroupBox(QStringLiteral("Tutar"), this);
    auto* tutarIzgara = new QGridLayout(tutar);
    auto tutarSatiri = [&](int satir, const char* baslik, QLabel*& etiket, const char* ad) {
        tutarIzgara->addWidget(new QLabel(QString::fromUtf8(baslik), tutar), satir, 0);
        etiket = degerEtiketi(tutar, ad);
        etiket->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        tutarIzgara->addWidget(etiket, satir, 1);
    };
    tutarSatiri(0, "Toplam:", aratoplaml, "aratoplaml");
    tutarSatiri(1, "İndirim Toplam:", indiriml, "indiriml");
    tutarSatiri(2, "Ara Toplam:", nettutarl, "nettutarl");
    tutarSatiri(3, "Vergi:", vergil, "vergil");
    tutarSatiri(4, "Genel Toplam:", geneltoplaml, "geneltoplaml");

    // The legend is passed with the grid, and the four side panels are each passed with 2.
    const GecmisCercevesi cerceve = gecmisCercevesi(this, cxGrid2, "Button1", DugmeYeri::Sutunda, {lejant},
                                                    {{bilgiler, 2}, {sizinGrubu, 2}, {bizimGrubu, 2}, {tutar, 2}});
    Button1 = cerceve.kapat;
    Button2 = cerceve.excel;
    // Embedded in a tab, Enter stays with the grid.
    Button1->setAutoDefault(false);
    Button2->setAutoDefault(false);
}

Tbakiyesiparisler::~Tbakiyesiparisler() = default;

Tbakiyesiparisler* Tbakiyesiparisler::Gom(QWidget* sekme, velmora::ServerConnection& bagim, TSonucBilgisi& bilgi)
{
    // Held in a unique_ptr while it is set up, so an exception from BakiyeAlalim deletes it; once
    // released, the tab owns it as its Qt parent.
    auto pencere = std::make_unique<Tbakiyesiparisler>(sekme, bagim, bilgi);
    pencere->acanaGoreAyarla(Acan::BakiyelerSekmesi);
    // Makes the dialog a plain child widget inside the tab instead of a separate window.
    pencere->setWindowFlags(Qt::Widget);
    // The close button is hidden because the embedded window stays in the tab.
    pencere->Button1->hide();
    // Fills the tab at its size at this moment.
    pencere->setGeometry(0, 0, sekme->width(), sekme->height());
    pencere->BakiyeAlalim();
    pencere->show();
    return pencere.release();
}

void Tbakiyesiparisler::SiparisBakiyeleriniz(QWidget* owner, velmora::ServerConnection& bagim, TSonucBilgisi& bilgi)
{
    Tbakiyesiparisler pencere(owner, bagim, bilgi);
    // Modal use: only here does TekrarSiparis1Click leave lines in m_tekrar instead of forwarding
    // them at once.
    pencere.acanaGoreAyarla(Acan::OncekiSiparisler);
    pencere.BakiyeAlalim();
    pencere.Goster();
    pencere.exec();
    // Runs however the window closed; m_tekrar is empty unless a reorder accepted the dialog.
    tekrarSiparisVer(bilgi.CARINO(), pencere.m_tekrar);
}

void Tbakiyesiparisler::CariBakiyeleri(QWidget* owner, velmora::ServerConnection& bagim, const TSonucBilgisi& bilgim,
                                       qint32 carino)
{
    // The session info is copied so that replacing FCARINO does not change the caller's bilgi. The
    // window then works against the chosen account, including for the reorder check. m_tekrar is
    // not forwarded after this exec.
    TSonucBilgisi kopya;
    kopya.Kopyala(bilgim);
    kopya.FCARINO = carino;
    Tbakiyesiparisler pencere(owner, bagim, kopya);
    pencere.setWindowState(Qt::WindowMaximized);
    pencere.acanaGoreAyarla(Acan::CariSecimi);
    pencere.BakiyeAlalim();
    pencere.exec();
}

// Example: type 2 shows ILKFIYAT, the price change and ELDEKI, shows DURUM, and shows the ordered
// and given columns only in the tab. Type 3 outside account selection hides all of these. Account
// selection always shows ELDEKI, both order columns and DURUM.
void Tbakiyesiparisler::acanaGoreAyarla(Acan acan)
{
    const int tip = bilgi.MusteriTipi();
    const bool temsilci = tip == 1 || tip == 2;
    const bool cariSecimi = acan == Acan::CariSecimi;
    cxGrid2->setColumnShown(sutun("ILKFIYAT"), tip == 2);
    F1->setVisible(tip == 2);
    cxGrid2->setColumnShown(sutun("ELDEKI"), cariSecimi || temsilci);
    const bool siparisler = cariSecimi || (acan == Acan::BakiyelerSekmesi && temsilci);
    cxGrid2->setColumnShown(sutun("ALINANSIPARIS"), siparisler);
    cxGrid2->setColumnShown(sutun("VERILENSIPARIS"), siparisler);
    cxGrid2->setColumnShown(sutun("DURUM"), cariSecimi || tip != 3);
    TekrarSiparis1->setVisible(tekrarSiparisVar(bilgi.CARINO()));
    // Enabled tracks visibility, so the shortcut, which TekrarSiparis1Click checks through
    // isEnabled, does nothing while the item is hidden.
    TekrarSiparis1->setEnabled(TekrarSiparis1->isVisible());
}

void Tbakiyesiparisler::BakiyeAlalim()
{
    // tablo starts default-constructed and is loaded below whatever the call's outcome.
    velmora::Table tablo;
    uzakCagri(
        bagim, [&](TServerMethods1Client& proxy) { tablo = std::move(*proxy.BakiyelerVer2(bilgi.CARINO())); },
        Acilis::Dogrudan);
    // The data set is reloaded and formatted between disableControls and enableControls, and the
    // totals are computed only after that.
    bakiyesepet.disableControls();
    bakiyesepet.loadFromTable(tablo);
    OndalikBicimle(bakiyesepet);
    bakiyesepet.enableControls();
    toplamlariHesapla();
    // Shows asagi as it stands; it changes only when the focused line changes.
    dipDoldur();
}

// The totals of all listed lines; the tax of each line at its own rate.
void Tbakiyesiparisler::toplamlariHesapla()
{
    // The field indexes are looked up once, outside the loop over all lines.
    const int tutar = bakiyesepet.fieldIndex(QStringLiteral("TUTAR"));
    const int indirim = bakiyesepet.fieldIndex(QStringLiteral("INDIRIMTUTAR"));
    const int kdv = bakiyesepet.fieldIndex(QStringLiteral("KDV"));
    QVector<SatirTutarlari> satirlar;
    for (int satir = 0; satir < bakiyesepet.recordCount(); ++satir) {
        SatirTutarlari s;
        s.tutar = bakiyesepet.value(satir, tutar).toDouble();
        s.indirim = bakiyesepet.value(satir, indirim).toDouble();
        // The net of each line is rounded to two decimals: 100 minus 12.333 gives 87.667, which
        // becomes 87.67.
        s.net = velmora::IkiHaneYuvarla(s.tutar - s.indirim);
        s.kdvOrani = bakiyesepet.value(satir, kdv).toDouble();
        satirlar.append(s);
    }
    const SiparisToplamlari t = siparisToplamlari(satirlar);
    aratoplaml->setText(tutarMetni(t.toplam));
    indiriml->setText(tutarMetni(t.indirim));
    nettutarl->setText(tutarMetni(t.net));
    vergil->setText(tutarMetni(t.vergi));
    geneltoplaml->setText(velmora::formatNumber(t.kdvDahil, QStringLiteral("#,###,##00.00")));
}

void Tbakiyesiparisler::dipDoldur()
{
    // Unlike the single-order window, no seller's note is appended here.
    _sipdurun->setText(asagi.Durumu());
    _teslimcinsi->setText(asagi.TeslimCinsi());
    _kargocinsi->setText(asagi.KargoCinsi());
    _kargo->setText(asagi.Kargo());
    _veren->setText(asagi.Veren());
    _sizin->setPlainText(asagi.SizinMesaj());
    _bizim->setPlainText(asagi.BizimMesaj());
}

void Tbakiyesiparisler::cxGridDBTableView1FocusedRecordChanged(int satir)
{
    // A negative row means no line is focused, so the footer is not fetched.
    if (satir < 0)
        return;
    const int idno = deger(satir, "IDNO").toInt();
    uzakCagri(
        bagim,
        [&](TServerMethods1Client& proxy) {
            // Copied only when the server returns a record; otherwise asagi and the labels keep
            // the previous order's footer.
            if (const TSiparisDipAyrinti* dip = proxy.SiparisAytintisiDip(0, idno))
                asagi.Kopyala(*dip);
        },
        Acilis::Dogrudan);
    dipDoldur();
}

void Tbakiyesiparisler::Goster()
{
    const QScreen* ekran = screen();
    // Without a screen a 1280×800 area is assumed, so the window becomes 1180×650.
    const QRect alan = ekran ? ekran->availableGeometry() : QRect(0, 0, 1280, 800);
    resize(alan.width() - 100, alan.height() - 150);
    // Centred on the owner's top-level window frame, not on the owner widget itself.
    if (parentWidget()) {
        const QRect sahip = parentWidget()->window()->frameGeometry();
        move(sahip.center() - rect().center());
    }
}

bool Tbakiyesiparisler::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == cxGrid2 && event->type() == QEvent::Resize)
        guarded([this] { cxGrid2Resize(); });
    return QDialog::eventFilter(watched, event);
}

void Tbakiyesiparisler::cxGrid2Resize()
{
    const QScreen* ekran = screen();
    // Passes the screen width, or the window's own width when no screen is known, together with
    // the grid's current width.
    cxGrid2->applyWidthRule(ekran ? ekran->geometry().width() : width(), cxGrid2->width());
}

QVariant Tbakiyesiparisler::deger(int satir, const char* alan) const
{
    // The field index is looked up by name on each call.
    return bakiyesepet.value(satir, bakiyesepet.fieldIndex(QLatin1String(alan)));
}

Tbakiyesiparisler::BakiyeSatiri Tbakiyesiparisler::bakiyeSatiri(int satir) const
{
    // The field order must match the structured bindings in B1Click and B2Click, which unpack
    // stokno, sirano, stokharNo, miktar, kalan and barkod in this order.
    return {deger(satir, "STOK_STOKNO").toInt(), deger(satir, "SIRANO").toInt(),   deger(satir, "STOKHAR_NO").toInt(),
            deger(satir, "MIKTAR").toDouble(),   deger(satir, "KALAN").toDouble(), deger(satir, "BARKOD").toString()};
}

bool Tbakiyesiparisler::degisiklikGonder(
    const std::function<int(TServerMethods1Client&, std::unique_ptr<TSonucBilgisi>)>& cagri)
{
    const auto sonuc = uzakCagri(
        bagim, [&](TServerMethods1Client& proxy) { return cagri(proxy, kopyasi(bilgi)); }, Acilis::Dogrudan);
    // Only a result of exactly 1 counts as success; any other value leaves the list unchanged and
    // returns false.
    if (sonuc != 1)
        return false;
    // A success reloads the whole list, which also recomputes the totals and refreshes the footer.
    BakiyeAlalim();
    return true;
}

void Tbakiyesiparisler::B1Click()
{
    const int satir = cxGrid2->focusedRow();
    if (satir < 0)
        return;
    const auto [stokno, sirano, stokharNo, miktar, kalan, barkod] = bakiyeSatiri(satir);
    // No is the default button, so an accidental Enter does not delete the balance.
    if (MesajVer(QStringLiteral("Sipariş Bakiyesini Silmek İstiyor musunuz ?"), MessageKind::Confirmation,
                 MessageButton::Yes | MessageButton::No, 0, MessageButton::No) != MessageResult::Yes)
        return;
    const bool yapildi = degisiklikGonder([&](TServerMethods1Client& proxy, std::unique_ptr<TSonucBilgisi> k) {
        // The line's current quantity and balance are sent unchanged along with its keys.
        return proxy.BakiyeDuzenle(std::move(k), stokno, sirano, stokharNo, miktar, kalan, barkod);
    });
    if (!yapildi)
        reddedildi(QStringLiteral("Bakiye Silinemedi !"));
}

void Tbakiyesiparisler::B2Click()
{
    const int satir = cxGrid2->focusedRow();
    if (satir < 0)
        return;
    const auto [stokno, sirano, stokharNo, miktar, kalan, barkod] = bakiyeSatiri(satir);
    // Here Yes is the default button, unlike the delete confirmation.
    if (MesajVer(QStringLiteral("Sipariş Bakiyesini Değiştirmek İstiyor musunuz ?"), MessageKind::Confirmation,
                 MessageButton::Yes | MessageButton::No, 0, MessageButton::Yes) != MessageResult::Yes)
        return;
    Tbakiyedegistir bakiyedegistir(this);
    bakiyedegistir.barkod->setText(barkod);
    bakiyedegistir.adi->setText(deger(satir, "ACIKLAMA").toString());
    bakiyedegistir.finishkod->setText(deger(satir, "FINISHKOD").toString());
    bakiyedegistir.marka->setText(deger(satir, "MARKA").toString());
    bakiyedegistir.model->setText(deger(satir, "MODEL").toString());
    bakiyedegistir.alinansiparis->setText(genelSayi(miktar));
    bakiyedegistir.teslimedilen->setText(genelSayi(deger(satir, "TESLIMEDILEN").toDouble()));
    bakiyedegistir.eskibakiye->setText(genelSayi(kalan));
    bakiyedegistir.elimizde->setText(genelSayi(deger(satir, "ELDEKI").toDouble()));
    // The on-hand quantity is hidden for customer type 0; it is still filled above.
    if (bilgi.MusteriTipi() == 0)
        bakiyedegistir.elimizde->hide();
    // The spin box starts at the current balance, so accepting at once sends it back unchanged.
    bakiyedegistir.eskiBakiyedenBasla(kalan);
    if (bakiyedegistir.exec() != QDialog::Accepted)
        return;
    const double yeniBakiye = bakiyedegistir.adet->value();
    const bool yapildi = degisiklikGonder([&](TServerMethods1Client& proxy, std::unique_ptr<TSonucBilgisi> k) {
        // The new balance is passed in both quantity positions.
        return proxy.BakiyeDegistir(std::move(k), stokno, sirano, stokharNo, yeniBakiye, yeniBakiye, barkod);
    });
    if (!yapildi) {
        reddedildi(QStringLiteral("Bakiye Değiştirilemedi !"));
        return;
    }
    MesajVer(QStringLiteral("Bakiye Değiştirildi !"), MessageKind::Information, MessageButton::OK, 0,
             MessageButton::OK);
}

void Tbakiyesiparisler::F1Click()
{
    const int satir = cxGrid2->focusedRow();
    if (satir < 0)
        return;
    const double miktar = deger(satir, "MIKTAR").toDouble();
    const double indirim = deger(satir, "INDIRIMORANI1").toDouble();
    const double birimFiyat = deger(satir, "BIRIMFIYAT").toDouble();
    const int sirano = deger(satir, "SIRANO").toInt();
    const int stokharNo = deger(satir, "STOKHAR_NO").toInt();
    const QString barkod = deger(satir, "BARKOD").toString();
    Tfiyatdegistir fiyatdegistir(this);
    // Seeds the price dialog with the line's tax rate and its second to fourth discount rates; the
    // first discount goes to setIskonto below.
    fiyatdegistir.satiraGore(deger(satir, "KDV").toDouble(),
                             {deger(satir, "INDIRIMORANI2").toDouble(), deger(satir, "INDIRIMORANI3").toDouble(),
                              deger(satir, "INDIRIMORANI4").toDouble()});
    fiyatdegistir.setFiyat(birimFiyat);
    fiyatdegistir.setIskonto(indirim);
    if (fiyatdegistir.exec() != QDialog::Accepted)
        return;
    const double fiyat = fiyatdegistir.fiyat();
    const double ind = fiyatdegistir.iskonto();
    const bool yapildi = degisiklikGonder([&](TServerMethods1Client& proxy, std::unique_ptr<TSonucBilgisi> k) {
        // The first argument is passed as 0, and the line's quantity is passed in both quantity
        // positions, together with the new price and discount.
        return proxy.BakiyeFiyatDegistir(std::move(k), 0, sirano, stokharNo, miktar, miktar, barkod, fiyat, ind);
    });
    if (!yapildi) {
        reddedildi(QStringLiteral("Fiyat Değiştirilemedi !"));
        return;
    }
    // The success message goes through showMessage with the standard box, while the other notices
    // use MesajVer.
    velmora::showMessage({QStringLiteral("Fiyat Değiştirildi !"), MessageKind::Information, MessageButton::OK,
                          MessageButton::OK, velmora::MessageSource::StandardBox});
}

void Tbakiyesiparisler::TekrarSiparis1Click()
{
    const int satir = cxGrid2->focusedRow();
    // isEnabled is checked here because the shortcut can fire while the menu item is hidden.
    if (satir < 0 || !TekrarSiparis1->isEnabled())
        return;
    QVector<TekrarSatiri> satirlar;
    // Fetches every line of the focused line's order by its IDNO; a failed fetch or an empty order
    // does nothing.
    if (!siparisSatirlariniAl(bagim, bilgi, deger(satir, "IDNO").toInt(), satirlar) || satirlar.isEmpty())
        return;
    // A modal window stores the lines and closes, and its opener forwards them after exec; the
    // embedded tab window forwards them at once and stays open.
    if (isModal()) {
        m_tekrar = satirlar;
        accept();
    } else {
        tekrarSiparisVer(bilgi.CARINO(), satirlar);
    }
}
