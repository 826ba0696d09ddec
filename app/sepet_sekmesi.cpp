/*
 * Builds the basket tab: a grid bound to the data set sepet, a selection bar, and an order panel
 * with delivery, cargo type, cargo firm, message and totals. SepetiYenile reloads sepet from the
 * server and recomputes the totals; edits, deletions and sends each make a remote call and then
 * refresh. SEC changes go the other way: the local record is changed first, then sent line by
 * line, and the totals follow without a refresh. StokSatiriAc is the entry from the stock lists:
 * it either edits the basket line already holding that stock or opens the stock dialog to add one.
 */
#include "sepet_sekmesi.h"

#include "grid_helpers/durum_resimleri.h"
#include "grid_helpers/veri_yardimcilari.h"
#include "hizlisiparisU.h"
#include "onaysipU.h"
#include "platform/tasks.h"
#include "platform/ui/file_dialogs.h"
#include "platform/ui/grid_export.h"
#include "platform/ui/grid_view.h"
#include "platform/ui/radio_group.h"
#include "rules/number_format.h"
#include "rules/siparis_kurallari.h"
#include "sepet_satirlari.h"
#include "session/baglantiu.h"
#include "session/uzak_cagri.h"
#include "stokayarintiU.h"
#include "stoklistesi_sekmesi.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

using velmora::CellKind;
using velmora::guarded;
using velmora::MessageButton;
using velmora::MessageResult;

namespace {

// The same view name builds the columns and every later columnName lookup, so summaries and show
// or hide calls find the columns only while both use it.
const char kGorunum[] = "cxGridDBTableView1";

void uyar(const QString& metin)
{
    MesajVer(metin, MessageKind::Warning, MessageButton::OK, 0, MessageButton::OK);
}

void bildir(const QString& metin)
{
    MesajVer(metin, MessageKind::Information, MessageButton::OK, 0, MessageButton::OK);
}

// True only when the answer is Yes; any other result counts as No.
bool onayla(const QString& metin)
{
    return MesajVer(metin, MessageKind::Confirmation, MessageButton::Yes | MessageButton::No, 0, MessageButton::No) ==
           MessageResult::Yes;
}

// clang-format off
QVector<velmora::GridColumn> sepetSutunlari()
{
    // Hidden fields stay in the data set and the code reads them. SIRANO names the line in every
    // server call, STOKNO finds a stock in the basket, INDIRIMTUTAR feeds the totals, and the
    // discount rates go back in updates. Deitir1Click finds the selection column by its caption
    // "Seç", so that caption must not change.
    return velmora::columnTable(
        kGorunum,
        {
            {.fieldName = "SEC", .caption = "Seç", .weight = 1, .offered = false, .kind = CellKind::CheckBox},
            {.fieldName = "VERILISTARIHI", .caption = "Sipariş Tarihi", .weight = 1},
            {.fieldName = "BARKOD", .caption = "Barkod", .weight = 2},
            {.fieldName = "FINISHKOD", .caption = "FinishKod", .weight = 2},
            {.fieldName = "OEMNO", .caption = "OEMNo", .weight = 2},
            {.fieldName = "STOKADI", .caption = "Stok Açıklama", .weight = 3},
            {.fieldName = "MIKTAR", .caption = "Miktar", .weight = 1, .kind = CellKind::Number},
            {.fieldName = "BIRIMFIYAT", .caption = "Birim Fiyat", .weight = 1, .kind = CellKind::Number},
            {.fieldName = "TUTAR", .caption = "Tutar", .weight = 1, .kind = CellKind::Number},
            {.fieldName = "INDIRIMYAZI", .caption = "İndirim Oran", .weight = 2, .alignment = Qt::AlignCenter},
            {.fieldName = "NETBIRIMFIYAT", .caption = "Net Fiyat", .weight = 1, .kind = CellKind::Number},
            {.fieldName = "KDV", .caption = "KDV", .weight = 1, .kind = CellKind::Number},
            {.fieldName = "VERGITUTARI", .caption = "Vergi Tutarı", .weight = 1, .kind = CellKind::Number},
            {.fieldName = "NETTUTAR", .caption = "Net Tutar", .weight = 1, .kind = CellKind::Number},
            {.fieldName = "VEREN", .caption = "Veren", .weight = 1},
            // The basket shows no picture for state 6.
            {.fieldName = "DURUM", .caption = "Durum", .weight = 1, .kind = CellKind::Image, .images = durumResimleri().mid(0, 6)},
            // Hidden columns the user may show.
            {.fieldName = "SIPARISNO", .caption = "Sipariş No", .weight = 0, .visible = false},
            {.fieldName = "TARIH", .caption = "Tarih", .weight = 1, .visible = false},
            {.fieldName = "KUR", .caption = "Kur", .weight = 1, .visible = false},
            {.fieldName = "SAAT", .caption = "Saat", .weight = 1, .visible = false},
            {.fieldName = "ACIKLAMA", .caption = "Açıklama", .weight = 1, .visible = false},
            {.fieldName = "OEM1", .caption = "OEM1", .weight = 1, .visible = false},
            {.fieldName = "OEM2", .caption = "OEM2", .weight = 1, .visible = false},
            {.fieldName = "OEM3", .caption = "OEM3", .weight = 1, .visible = false},
            {.fieldName = "OEM4", .caption = "OEM4", .weight = 1, .visible = false},
            {.fieldName = "DIGERADI", .caption = "DIGERADI", .weight = 1, .visible = false},
            {.fieldName = "DPKOD", .caption = "DPKOD", .weight = 1, .visible = false},
            {.fieldName = "MARKA", .caption = "Marka", .weight = 1, .visible = false},
            {.fieldName = "MODEL", .caption = "Model", .weight = 1, .visible = false},
            {.fieldName = "ANAGRUP", .caption = "Ana Grup", .weight = 1, .visible = false},
            {.fieldName = "OZELKOD", .caption = "Özel Kod", .weight = 1, .visible = false},
            {.fieldName = "PKOD", .caption = "PKOD", .weight = 1, .visible = false},
            {.fieldName = "INDIRIMORANI4", .caption = "INDIRIMORANI4", .weight = 0, .visible = false},
            {.fieldName = "SIRANO", .caption = "SIRANO", .weight = 0, .visible = false, .offered = false},
            {.fieldName = "CARINO", .caption = "CARINO", .weight = 0, .visible = false, .offered = false},
            {.fieldName = "AKTAR", .caption = "AKTAR", .weight = 0, .visible = false, .offered = false},
            {.fieldName = "STOKNO", .caption = "STOKNO", .weight = 0, .visible = false, .offered = false},
            {.fieldName = "INDIRIMORANI1", .caption = "INDIRIMORANI1", .weight = 1, .visible = false, .offered = false},
            {.fieldName = "INDIRIMORANI2", .caption = "INDIRIMORANI2", .weight = 1, .visible = false, .offered = false},
            {.fieldName = "INDIRIMORANI3", .caption = "INDIRIMORANI3", .weight = 1, .visible = false, .offered = false},
            {.fieldName = "INDIRIMTUTAR", .caption = "INDIRIMTUTAR", .weight = 1, .visible = false, .offered = false},
            {.fieldName = "KURTL", .caption = "KURTL", .weight = 1, .visible = false, .offered = false},
            {.fieldName = "VERENIDNO", .caption = "VERENIDNO", .weight = 1, .visible = false, .offered = false},
            {.fieldName = "TESLIMID", .caption = "TESLIMID", .weight = 1, .visible = false, .offered = false},
            {.fieldName = "KARGOID", .caption = "KARGOID", .weight = 1, .visible = false, .offered = false},
            {.fieldName = "IDNO", .caption = "IDNO", .weight = 1, .visible = false, .offered = false},
            {.fieldName = "VERENSIRANO", .caption = "VERENSIRANO", .weight = 1, .visible = false, .offered = false},
            {.fieldName = "CARIKOD", .caption = "CARIKOD", .weight = 1, .visible = false, .offered = false},
            {.fieldName = "CARIADI", .caption = "CARIADI", .weight = 1, .visible = false, .offered = false},
            {.fieldName = "STOK_STOKNO", .caption = "STOK_STOKNO", .weight = 1, .visible = false, .offered = false},
            {.fieldName = "URETICIKODU", .caption = "URETICIKODU", .weight = 1, .visible = false, .offered = false},
            {.fieldName = "KALAN", .caption = "Kalan", .weight = 1, .visible = false, .offered = false, .kind = CellKind::Number},
        });
}
// clang-format on

} // namespace

// sepetIzgarasiniKur creates Button4, Button5 and Button6, so it has to run before the selection
// bar adds them.
SepetSekmesi::SepetSekmesi(SekmeOrtami& ortam, QWidget* parent)
    : Sekme(ortam, "ssepet", parent)
{
    sepetIzgarasiniKur();
    auto* secimCubugu = new QHBoxLayout;
    secimCubugu->addWidget(Button4);
    secimCubugu->addWidget(Button5);
    secimCubugu->addWidget(Button6);
    secimCubugu->addStretch();
    auto* duzen = new QVBoxLayout(this);
    duzen->setContentsMargins(0, 0, 0, 0);
    duzen->addWidget(cxGrid2, 1);
    duzen->addLayout(secimCubugu);
    duzen->addWidget(siparisPaneliniKur());
}

void SepetSekmesi::sepetIzgarasiniKur()
{
    cxGrid2 = new velmora::GridView(this);
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    QFont yazi(QStringLiteral("Tahoma"));
    yazi.setPixelSize(13);
    cxGrid2->setFont(yazi);
    cxGrid2->setColumns(sepetSutunlari());
    // Footer summaries: the number of lines under the order date, and the sums of quantity and net
    // total.
    cxGrid2->setSummary(velmora::columnName(kGorunum, "VERILISTARIHI"), velmora::SummaryKind::Count);
    cxGrid2->setSummary(velmora::columnName(kGorunum, "MIKTAR"), velmora::SummaryKind::Sum);
    cxGrid2->setSummary(velmora::columnName(kGorunum, "NETTUTAR"), velmora::SummaryKind::Sum);
    cxGrid2->setRowHeight(70);
    cxGrid2->setHeaderHeight(40);
    // The grid shows sepet's records, and the handlers below index sepet by the grid's focused
    // row.
    cxGrid2->setDataSet(&sepet);
    // The filter lets eventFilter see the grid's resizes.
    cxGrid2->installEventFilter(this);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    QAction* Deitir1 = PopupMenu1->addAction(QStringLiteral("Satır Değiştir"));
    Deitir1->setObjectName(QStringLiteral("Deitir1"));
    PopupMenu1->addSeparator();
    QAction* SatrSil1 = PopupMenu1->addAction(QStringLiteral("Satır Sil"));
    SatrSil1->setObjectName(QStringLiteral("SatrSil1"));
    PopupMenu1->addSeparator();
    QAction* HepsiniSil1 = PopupMenu1->addAction(QStringLiteral("Hepsini Sil"));
    HepsiniSil1->setObjectName(QStringLiteral("HepsiniSil1"));
    QAction* SecimDegistir1 = PopupMenu1->addAction(QStringLiteral("Seç / Seçimi Kaldır"));
    SecimDegistir1->setObjectName(QStringLiteral("SecimDegistir1"));
    // The menu's keys work while the basket list has the focus.
    Deitir1->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    SatrSil1->setShortcut(QKeySequence(Qt::Key_Delete));
    HepsiniSil1->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Delete));
    SecimDegistir1->setShortcut(QKeySequence(Qt::Key_Space));
    // Each action must also be added to the grid, because a widget-with-children shortcut only
    // fires for the widgets the action belongs to.
    for (QAction* a : {Deitir1, SatrSil1, HepsiniSil1, SecimDegistir1}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        cxGrid2->addAction(a);
    }
    connect(SecimDegistir1, &QAction::triggered, this, [this] { guarded([this] { SecimDegistir1Click(); }); });
    connect(Deitir1, &QAction::triggered, this, [this] { guarded([this] { Deitir1Click(); }); });
    connect(SatrSil1, &QAction::triggered, this, [this] { guarded([this] { SatrSil1Click(); }); });
    connect(HepsiniSil1, &QAction::triggered, this, [this] { guarded([this] { HepsiniSil1Click(); }); });
    // Double click and Enter both run Deitir1Click, which toggles the selection on the Seç column
    // and edits the line on any other column.
    connect(cxGrid2, &velmora::GridView::doubleClicked, this, [this] { guarded([this] { Deitir1Click(); }); });
    // The row argument is ignored: the menu's actions work on the focused row.
    connect(cxGrid2, &velmora::GridView::contextMenuRequested, this,
            [this](int, const QPoint& yer) { PopupMenu1->popup(yer); });

    Button4 = new QPushButton(QStringLiteral("Hepsini Seç"), this);
    Button4->setObjectName(QStringLiteral("Button4"));
    Button5 = new QPushButton(QStringLiteral("Seçimleri Kaldır"), this);
    Button5->setObjectName(QStringLiteral("Button5"));
    connect(Button4, &QPushButton::clicked, this, [this] { guarded([this] { Button4Click(); }); });
    connect(Button5, &QPushButton::clicked, this, [this] { guarded([this] { Button5Click(); }); });

    // Quick order: from the basket's button bar, and from anywhere in the main window by its shortcut.
    auto* HizliSiparis1 = new QAction(QStringLiteral("Hızlı Sipariş"), this);
    HizliSiparis1->setObjectName(QStringLiteral("HizliSiparis1"));
    HizliSiparis1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H));
    // A window-wide shortcut added to the main window works from any tab; the button triggers the
    // same action, so both take one path.
    HizliSiparis1->setShortcutContext(Qt::WindowShortcut);
    m_ortam.pencere()->addAction(HizliSiparis1);
    Button6 = new QPushButton(QStringLiteral("Hızlı Sipariş"), this);
    Button6->setObjectName(QStringLiteral("Button6"));
    // The tooltip is built from the action's own shortcut, so it follows any change to that key.
    Button6->setToolTip(
        QStringLiteral("Hızlı Sipariş (%1)").arg(HizliSiparis1->shortcut().toString(QKeySequence::NativeText)));
    connect(HizliSiparis1, &QAction::triggered, this, [this] { guarded([this] { hizliSiparisAc(); }); });
    connect(Button6, &QPushButton::clicked, HizliSiparis1, &QAction::trigger);
}

QWidget* SepetSekmesi::siparisPaneliniKur()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("siparispanel"));
    // The fixed height holds the five total rows below and the other groups of the panel.
    panel->setFixedHeight(131);
    auto* panelDuzen = new QHBoxLayout(panel);
    panelDuzen->setContentsMargins(4, 2, 4, 2);
    teslimbox = new velmora::RadioGroup(QStringLiteral("Teslim Durumu"), panel);
    teslimbox->setObjectName(QStringLiteral("teslimbox"));
    teslimbox->setFixedWidth(135);
    boxkargo = new velmora::RadioGroup(QStringLiteral("Kargo Türleri"), panel);
    boxkargo->setObjectName(QStringLiteral("boxkargo"));
    boxkargo->setFixedWidth(208);
    connect(boxkargo, &velmora::RadioGroup::clicked, this, [this] { guarded([this] { boxkargoClick(); }); });
    auto* kargoGrubu = new QGroupBox(QStringLiteral("Kargo"), panel);
    kargoGrubu->setFixedWidth(224);
    auto* kargoDuzen = new QVBoxLayout(kargoGrubu);
    kargocombo = new QComboBox(kargoGrubu);
    kargocombo->setObjectName(QStringLiteral("kargocombo"));
    uyarikargo = new QLabel(kargoGrubu);
    uyarikargo->setObjectName(QStringLiteral("uyarikargo"));
    uyarikargo->setFixedSize(210, 59);
    uyarikargo->setWordWrap(true);
    uyarikargo->setStyleSheet(QStringLiteral("color: rgb(170, 40, 40);"));
    kargoDuzen->addWidget(kargocombo);
    kargoDuzen->addWidget(uyarikargo);
    connect(kargocombo, &QComboBox::currentIndexChanged, this, [this] { guarded([this] { kargocomboChange(); }); });
    auto* mesajGrubu = new QGroupBox(QStringLiteral("Mesaj"), panel);
    auto* mesajDuzen = new QHBoxLayout(mesajGrubu);
    aciklamagir = new QPlainTextEdit(mesajGrubu);
    aciklamagir->setObjectName(QStringLiteral("aciklamagir"));
    QFont mesajYazisi(QStringLiteral("Tahoma"));
    mesajYazisi.setPixelSize(11);
    mesajYazisi.setBold(true);
    aciklamagir->setFont(mesajYazisi);
    aciklamagir->setStyleSheet(QStringLiteral("QPlainTextEdit { background-color: rgb(246, 249, 251); }"));
    mesajDuzen->addWidget(aciklamagir, 1);
    // Five rows of totals in the panel's fixed height: no spacing between them.
    auto* toplamlar = new QGridLayout;
    toplamlar->setVerticalSpacing(0);
    mesajDuzen->setContentsMargins(6, 0, 6, 2);
    auto toplamSatiri = [&](int satir, const char* baslik, QLabel*& deger, const char* ad, bool kalin) {
        auto* b = new QLabel(QString::fromUtf8(baslik), mesajGrubu);
        deger = new QLabel(QStringLiteral("0,00"), mesajGrubu);
        deger->setObjectName(QLatin1String(ad));
        deger->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        deger->setMinimumWidth(110);
        if (kalin) {
            QFont f = b->font();
            f.setBold(true);
            b->setFont(f);
            deger->setFont(f);
        }
        toplamlar->addWidget(b, satir, 0, Qt::AlignRight);
        toplamlar->addWidget(deger, satir, 1);
    };
    // The labels start as "0,00" and keep that until ToplamlariHesapla runs.
    toplamSatiri(0, "Toplam:", aratoplaml, "aratoplaml", false);
    toplamSatiri(1, "İndirim Toplam:", indiriml, "indiriml", false);
    toplamSatiri(2, "Ara Toplam:", nettutarl, "nettutarl", false);
    toplamSatiri(3, "Vergi:", vergil, "vergil", false);
    // The grand total label's text is copied as it stands into the order summary in Button1Click.
    toplamSatiri(4, "Genel Toplam:", geneltoplaml, "geneltoplaml", true);
    mesajDuzen->addLayout(toplamlar);
    Button1 = new QPushButton(QStringLiteral("Gönder"), panel);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Excel Kaydet"), panel);
    Button2->setObjectName(QStringLiteral("Button2"));
    connect(Button1, &QPushButton::clicked, this, [this] { guarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { guarded([this] { Button2Click(); }); });
    auto* gonderDuzen = new QVBoxLayout;
    gonderDuzen->addWidget(Button1);
    gonderDuzen->addWidget(Button2);
    gonderDuzen->addStretch();
    // Keys to each choice of the order and to sending it.
    auto odak = [this](const char* ad, const QString& baslik, const QKeySequence& tus, QWidget* hedef,
                       std::function<void()> odaklan) {
        // Each action is added to the tab itself, so its Alt key works only while the focus is
        // inside this tab. The target widget's tooltip shows the key.
        auto* a = new QAction(baslik, this);
        a->setObjectName(QLatin1String(ad));
        a->setShortcut(tus);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        connect(a, &QAction::triggered, this, std::move(odaklan));
        hedef->setToolTip(QStringLiteral("%1 (%2)").arg(baslik, tus.toString(QKeySequence::NativeText)));
    };
    odak("TeslimSec1", QStringLiteral("Teslim Durumu"), QKeySequence(Qt::ALT | Qt::Key_T), teslimbox,
         [this] { teslimbox->focusChoice(); });
    odak("KargoTuruSec1", QStringLiteral("Kargo Türleri"), QKeySequence(Qt::ALT | Qt::Key_K), boxkargo,
         [this] { boxkargo->focusChoice(); });
    odak("KargoSec1", QStringLiteral("Kargo"), QKeySequence(Qt::ALT | Qt::Key_F), kargocombo,
         [this] { kargocombo->setFocus(Qt::ShortcutFocusReason); });
    odak("MesajYaz1", QStringLiteral("Mesaj"), QKeySequence(Qt::ALT | Qt::Key_M), aciklamagir,
         [this] { aciklamagir->setFocus(Qt::ShortcutFocusReason); });
    // Ctrl+Return sends; plain Return stays with the grid's edit action.
    Button1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    Button1->setToolTip(QStringLiteral("Gönder (%1)").arg(Button1->shortcut().toString(QKeySequence::NativeText)));
    panelDuzen->addWidget(teslimbox);
    panelDuzen->addWidget(boxkargo);
    panelDuzen->addWidget(kargoGrubu);
    panelDuzen->addWidget(mesajGrubu, 1);
    panelDuzen->addLayout(gonderDuzen);

    return panel;
}

// Each show reloads the basket and resets the delivery and cargo type choices.
void SepetSekmesi::Show()
{
    SepetiYenile();
    TeslimKargoYukle();
}

void SepetSekmesi::kullaniciTipineUyarla(int tip)
{
    // User types 1 and 2 also see the remaining quantity, and type 3 loses the state pictures.
    // Other types leave the columns as they are, and nothing here shows them again.
    if (tip == 1 || tip == 2)
        cxGrid2->setColumnShown(velmora::columnName(kGorunum, "KALAN"), true);
    else if (tip == 3)
        cxGrid2->setColumnShown(velmora::columnName(kGorunum, "DURUM"), false);
}

bool SepetSekmesi::eventFilter(QObject* watched, QEvent* event)
{
    // The event is always passed on, so the grid still handles its own resize.
    if (watched == cxGrid2 && event->type() == QEvent::Resize)
        guarded([this] { cxGrid2Resize(); });
    return Sekme::eventFilter(watched, event);
}

bool SepetSekmesi::StokSatiriAc(SatirKaynagi kaynak, velmora::DataSet& veri, int satir)
{
    // Locating the stock makes it the source's current record, which the dialog setup and
    // SatirEkle read by field name.
    const QVariant stokno = veri.value(satir, veri.fieldIndex(QStringLiteral("STOK_STOKNO")));
    veri.locate(QStringLiteral("STOK_STOKNO"), stokno);
    if (!sepet.isOpen())
        SepetiYenile();
    if (!sepet.isOpen())
        return false; // the connection message has been shown
    // When the stock is found, sepet's current record is that line, and the SIRANO read below
    // comes from it.
    const bool sepette = sepet.locate(QStringLiteral("STOKNO"), stokno);
    // Returns true once the edit dialog has been opened, whether or not it was accepted.
    switch (satirKaynagiSec(kaynak, sepette)) {
    case SatirKaynagi::SepetSatiri:
        SatirDuzenle(sepet.value(QStringLiteral("SIRANO")).toInt());
        return true;
    case SatirKaynagi::StokListesi:
    case SatirKaynagi::YeniStoklar:
    case SatirKaynagi::Kampanyali:
        break;
    }
    Tstokayarinti pencere(m_ortam.pencere());
    pencere.ResimYukle(m_ortam.bagc, stokno.toInt());
    // Any kaynak other than StokListesi and YeniStoklar fills the dialog with the campaign form.
    if (kaynak == SatirKaynagi::StokListesi)
        pencere.yeniSatirStok(veri);
    else if (kaynak == SatirKaynagi::YeniStoklar)
        pencere.yeniSatirYeniler(veri);
    else
        pencere.yeniSatirKampanya(veri);
    if (pencere.exec() != QDialog::Accepted)
        return false;
    // True is returned after SatirEkle whatever the server answered. False means the dialog was
    // cancelled.
    SatirEkle(veri, pencere.miktar());
    return true;
}

void SepetSekmesi::SatirDuzenle(int sirano)
{
    // A SIRANO that is no longer in sepet does nothing.
    if (!sepet.locate(QStringLiteral("SIRANO"), sirano))
        return;
    const QVariant stokno = sepet.value(QStringLiteral("STOKNO"));
    // The box quantity comes from the stock list, looked up by stock number, barcode and brand.
    const int koliAdet = m_ortam.stokListesi->koliAdedi(stokno, sepet.value(QStringLiteral("BARKOD")).toString(),
                                                        sepet.value(QStringLiteral("MARKA")).toString());
    Tstokayarinti pencere(m_ortam.pencere());
    pencere.ResimYukle(m_ortam.bagc, stokno.toInt());
    pencere.mevcutSatir(sepet, koliAdet);
    if (pencere.exec() != QDialog::Accepted)
        return;
    // SatirGuncelle reads the remaining fields from sepet's current record, set by the locate
    // above. The refresh after it runs whatever the update returned.
    SatirGuncelle(sirano, pencere.miktar(), pencere.birimFiyatDegeri());
    SepetiYenile();
}

void SepetSekmesi::hizliSiparisAc()
{
    // The window is created on first use, then shown and brought to the front. With
    // WA_DeleteOnClose, Qt deletes it when it closes.
    if (!m_hizliSiparis) {
        m_hizliSiparis = new Thizlisiparis(m_ortam, m_ortam.pencere());
        m_hizliSiparis->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_hizliSiparis->show();
    m_hizliSiparis->raise();
    m_hizliSiparis->activateWindow();
}

void SepetSekmesi::tekrarSiparisAc(const QVector<TekrarSatiri>& satirlar)
{
    // hizliSiparisAc runs first so that m_hizliSiparis exists before the lines are handed over.
    hizliSiparisAc();
    m_hizliSiparis->tekrarSiparis(satirlar);
}

void SepetSekmesi::SepetiYenile()
{
    const auto klon = m_ortam.bagc.clone();
    // The data is assigned between disableControls and enableControls, as SekmeYuklemesi does, and
    // decimals are formatted before the grid is enabled again.
    const bool geldi = uzakCagri(*klon, [&](TServerMethods1Client& proxy) {
        velmora::Table* paket = proxy.SepetVer2(m_ortam.sbilgi.CARINO());
        sepet.disableControls();
        sepet.assignData(std::move(*paket));
        OndalikBicimle(sepet);
        sepet.enableControls();
    });
    // When the call fails, the title, the _sepettevar flag and the totals keep their earlier
    // values.
    if (!geldi)
        return;
    // The tab title carries the line count; for example, three lines give "3=Sepet".
    m_ortam.sekmeBasligi(this, QStringLiteral("%1=Sepet").arg(sepet.recordCount()));
    _sepettevar = sepet.recordCount() > 0;
    ToplamlariHesapla();
}

void SepetSekmesi::ToplamlariHesapla()
{
    // The lines carry SEC, so this runs after every local selection change as well as after a
    // refresh.
    const SepetToplamlari t = sepetToplamlari(sepetSatirlari(sepet));
    aratoplaml->setText(tutarMetni(t.toplam));
    indiriml->setText(tutarMetni(t.indirim));
    nettutarl->setText(tutarMetni(t.araToplam));
    vergil->setText(tutarMetni(t.vergi));
    geneltoplaml->setText(tutarMetni(t.genelToplam));
}

void SepetSekmesi::SatirEkle(const velmora::DataSet& kaynak, double miktar)
{
    // Every value comes from the source's current record. KDV is read as a whole number and sent
    // as a double.
    auto deger = [&](const char* alan) { return kaynak.value(QLatin1String(alan)); };
    const auto sonuc = uzakCagri(m_ortam.bagc, [&](TServerMethods1Client& proxy) {
        return proxy.SepetEkle2(kopyasi(m_ortam.sbilgi), m_ortam.sbilgi.CARINO(), deger("STOK_STOKNO").toInt(),
                                deger("BARKOD").toString(), deger("ADI").toString(), miktar,
                                static_cast<double>(deger("KDV").toInt()), deger("FIYAT").toDouble(),
                                deger("IND1").toDouble(), m_ortam.sbilgi.Sirano(), deger("K").toInt(),
                                deger("IND2").toDouble(), deger("IND3").toDouble(), deger("IND4").toDouble());
    });
    // Only a result of exactly 1 refreshes; a failed call gives an empty result, which is not
    // equal to 1.
    if (sonuc == 1)
        SepetiYenile();
}

void SepetSekmesi::SatirGuncelle(int sirano, double miktar, double fiyat)
{
    // The fields come from sepet's current record, so the caller must have located the line first.
    auto deger = [&](const char* alan) { return sepet.value(QLatin1String(alan)); };
    const auto sonuc = uzakCagri(m_ortam.bagc, [&](TServerMethods1Client& proxy) {
        return proxy.SepetGuncelle2(kopyasi(m_ortam.sbilgi), m_ortam.sbilgi.CARINO(), 0, deger("BARKOD").toString(),
                                    deger("STOKADI").toString(), miktar, static_cast<double>(deger("KDV").toInt()),
                                    fiyat, deger("INDIRIMORANI1").toDouble(), m_ortam.sbilgi.Sirano(), sirano,
                                    deger("INDIRIMORANI2").toDouble(), deger("INDIRIMORANI3").toDouble(),
                                    deger("INDIRIMORANI4").toDouble());
    });
    // Only a result of 1 refreshes here; SatirDuzenle refreshes in any case.
    if (sonuc == 1)
        SepetiYenile();
}

void SepetSekmesi::SecimGonder(int sirano, int secim)
{
    const auto klon = m_ortam.bagc.clone();
    // The result is ignored; the local SEC change stands even when the call fails.
    uzakCagri(*klon, [&](TServerMethods1Client& proxy) { proxy.SepetSecimGuncelle(sirano, secim); });
}

void SepetSekmesi::Deitir1Click()
{
    const int satir = cxGrid2->focusedRow();
    if (satir < 0)
        return;
    // The SIRANO of the focused row is located so that sepet's current record matches that row
    // before editing or toggling.
    const int sirano = sepet.value(satir, sepet.fieldIndex(QStringLiteral("SIRANO"))).toInt();
    sepet.locate(QStringLiteral("SIRANO"), sirano);
    const int sutun = cxGrid2->columnIndex(cxGrid2->focusedColumn());
    // An invalid column index counts as a non-Seç column and leads to editing.
    if (sutun < 0 || cxGrid2->columns()[sutun].caption != QStringLiteral("Seç")) {
        SatirDuzenle(sirano);
        return;
    }
    SecimDegistir1Click();
}

void SepetSekmesi::SecimDegistir1Click()
{
    const int satir = cxGrid2->focusedRow();
    if (satir < 0)
        return;
    const int sirano = sepet.value(satir, sepet.fieldIndex(QStringLiteral("SIRANO"))).toInt();
    sepet.locate(QStringLiteral("SIRANO"), sirano);
    // 0 becomes 1, and any other value becomes 0; for example, 2 becomes 0.
    const int yeni = sepet.value(QStringLiteral("SEC")).toInt() == 0 ? 1 : 0;
    sepet.edit();
    sepet.setValue(QStringLiteral("SEC"), yeni);
    sepet.post();
    SecimGonder(sirano, yeni);
    ToplamlariHesapla();
}

void SepetSekmesi::secimleriDegistir(int secim)
{
    // Each line is moved to, changed and sent on its own, so n lines make n remote calls. The last
    // line stays current afterwards.
    for (int satir = 0; satir < sepet.recordCount(); ++satir) {
        sepet.moveTo(satir);
        sepet.edit();
        sepet.setValue(QStringLiteral("SEC"), secim);
        sepet.post();
        SecimGonder(sepet.value(QStringLiteral("SIRANO")).toInt(), secim);
    }
    ToplamlariHesapla();
    m_ortam.aramaKutusunaDon();
}

void SepetSekmesi::Button4Click()
{
    secimleriDegistir(1);
}

void SepetSekmesi::Button5Click()
{
    secimleriDegistir(0);
}

void SepetSekmesi::SatrSil1Click()
{
    const int satir = cxGrid2->focusedRow();
    if (satir < 0)
        return;
    const int sirano = sepet.value(satir, sepet.fieldIndex(QStringLiteral("SIRANO"))).toInt();
    // The line is located before the question, so the BARKOD and STOKADI sent with the delete
    // belong to it; the text sent is the barcode, a dash, and the name.
    sepet.locate(QStringLiteral("SIRANO"), sirano);
    if (!onayla(QStringLiteral("Satırı silmek istiyor musunuz ")))
        return;
    const bool silindi = uzakCagri(m_ortam.bagc, [&](TServerMethods1Client& proxy) {
        proxy.SepetSatirSil(kopyasi(m_ortam.sbilgi), sirano,
                            sepet.value(QStringLiteral("BARKOD")).toString() + QLatin1Char('-') +
                                sepet.value(QStringLiteral("STOKADI")).toString());
    });
    if (!silindi)
        return;
    // After a delete, the basket refreshes, the message is shown, and the focus returns to the
    // grid.
    SepetiYenile();
    bildir(QStringLiteral("Satır silindi !"));
    m_ortam.odakla(cxGrid2);
}

void SepetSekmesi::HepsiniSil1Click()
{
    // A closed or empty basket asks nothing and calls nothing.
    if (!sepet.isOpen() || sepet.isEmpty())
        return;
    if (!onayla(QStringLiteral("Tüm Sepeti Silmek İstiyor musunuz ")))
        return;
    if (!uzakCagri(m_ortam.bagc, [&](TServerMethods1Client& proxy) { proxy.SepetHepsiniSil(kopyasi(m_ortam.sbilgi)); }))
        return;
    // The message comes before the refresh; the basket is reloaded after the user closes it.
    bildir(QStringLiteral("Sepet Silindi !"));
    SepetiYenile();
}

void SepetSekmesi::Button2Click()
{
    const QString ad = velmora::askSaveFileName(this, QStringLiteral("Excel Kaydet"), QStringLiteral("Excel (*.xls)"));
    // An empty name means the save dialog was cancelled.
    if (ad.isEmpty())
        return;
    velmora::exportGridToXls(*cxGrid2, ad);
}

void SepetSekmesi::cxGrid2Resize()
{
    // A disabled grid skips the width rule.
    if (!cxGrid2->isEnabled())
        return;
    const QScreen* ekran = screen();
    // The screen width is used; when the tab has no screen yet, the tab's own width stands in.
    cxGrid2->applyWidthRule(ekran ? ekran->geometry().width() : width(), cxGrid2->width());
}

void SepetSekmesi::TeslimKargoYukle()
{
    const auto klon = m_ortam.bagc.clone();
    // Column 0 of each table is the id and column 1 the shown text.
    uzakCagri(*klon, [&](TServerMethods1Client& proxy) {
        const velmora::Table* teslimler = proxy.TeslimVer();
        teslimbox->clear();
        for (const auto& satir : teslimler->rows)
            teslimbox->addItem(satir.value(1).toString(), satir.value(0).toInt());
        // The second delivery item is chosen by default. With 3 items the index is 1, with 1 item
        // it is 0, and with none it is -1.
        teslimbox->setItemIndex(std::min(1, teslimbox->count() - 1));

        const velmora::Table* turler = proxy.KargoVer();
        boxkargo->clear();
        for (const auto& satir : turler->rows)
            boxkargo->addItem(satir.value(1).toString(), satir.value(0).toInt());
        // No cargo type starts chosen, so the user must click one, which loads its firms.
        boxkargo->setItemIndex(-1);
    });
}

void SepetSekmesi::boxkargoClick()
{
    uyarikargo->clear();
    // Firms load only when a type is chosen; the old warning is cleared in either case.
    if (boxkargo->itemIndex() >= 0)
        KargoFirmalariYukle(boxkargo->currentId());
}

void SepetSekmesi::KargoFirmalariYukle(int kargoTuru)
{
    if (!uzakCagri(m_ortam.bagc,
                   [&](TServerMethods1Client& proxy) { kargo.loadFromTable(*proxy.KargolarVer(kargoTuru)); }))
        return;
    // The blocker keeps clearing and filling from running kargocomboChange for each change.
    const QSignalBlocker sessiz(kargocombo);
    kargocombo->clear();
    // The blank first item sits at index 0, so Button1Click's index check rejects both the blank
    // entry and no choice at all.
    kargocombo->addItem(QStringLiteral(" "));
    const int ad = kargo.fieldIndex(QStringLiteral("ADI"));
    for (int satir = 0; satir < kargo.recordCount(); ++satir)
        kargocombo->addItem(kargo.value(satir, ad).toString());
    kargocombo->setCurrentIndex(-1);
}

void SepetSekmesi::kargocomboChange()
{
    try {
        kargo.first();
        // The firm is matched by its name, not by its combo position. A name with no matching firm
        // clears the warning.
        if (kargo.isOpen() && kargo.locate(QStringLiteral("ADI"), kargocombo->currentText()))
            uyarikargo->setText(kargo.value(QStringLiteral("UYARI")).toString());
        else
            uyarikargo->clear();
    } catch (const std::exception&) {
        // Any failure here clears the warning instead of reaching the user.
        uyarikargo->clear();
    }
}

void SepetSekmesi::Button1Click()
{
    // The checks run in order: selected lines, delivery, cargo type, firm. The first one that
    // fails shows its warning and stops.
    if (!SeciliVarmi(sepet)) {
        uyar(QStringLiteral("Gönderilecek Parça Yok "));
        return;
    }
    if (teslimbox->itemIndex() < 0) {
        uyar(QStringLiteral("Lütfen Teslim Durumu Seçiniz !"));
        return;
    }
    if (boxkargo->itemIndex() < 0) {
        uyar(QStringLiteral("Lütfen Kargo Türünü Seçiniz !"));
        return;
    }
    if (kargocombo->currentIndex() <= 0) {
        uyar(QStringLiteral("Lütfen Kargo  Seçiniz !"));
        if (QLineEdit* yazi = kargocombo->lineEdit())
            yazi->selectAll();
        kargocombo->setFocus();
        return;
    }
    int kargoFirmasi = 0;
    // The firm's SIRANO is found by name; if no firm matches the text, 0 is sent.
    if (kargo.locate(QStringLiteral("ADI"), kargocombo->currentText()))
        kargoFirmasi = kargo.value(QStringLiteral("SIRANO")).toInt();

    TONAYSIP onay(m_ortam.pencere());
    onay.Label2->setText(siparisOzetiMetni({m_ortam.sbilgi.ADI(), m_ortam.sbilgi.CariAdi(), teslimbox->currentText(),
                                            boxkargo->currentText(), geneltoplaml->text(), kargocombo->currentText(),
                                            aciklamagir->toPlainText()}));
    if (onay.exec() != QDialog::Accepted)
        return;
    // The message box is cleared only after a successful send, so a failed order keeps the typed
    // text.
    if (SiparisiGonder(teslimbox->currentId(), boxkargo->currentId(), kargoFirmasi)) {
        bildir(QStringLiteral("Siparişiniz Gönderildi !"));
        SepetiYenile();
        aciklamagir->clear();
        m_ortam.aramaKutusunaDon(); // the next order starts with a search
    } else {
        MesajVer(QStringLiteral("Sipariş Göndermede Hata"), MessageKind::Error, MessageButton::OK, 0,
                 MessageButton::OK);
    }
}

bool SepetSekmesi::SiparisiGonder(int teslim, int kargoTuru, int kargoFirmasi)
{
    // The message text is read at send time, after the confirmation.
    const auto kaydedildi = uzakCagri(m_ortam.bagc, [&](TServerMethods1Client& proxy) {
        return proxy.SiparisKaydet(kopyasi(m_ortam.sbilgi), m_ortam.sbilgi.CARINO(), teslim, kargoTuru,
                                   aciklamagir->toPlainText(), m_ortam.sbilgi.Sirano(), kargoFirmasi);
    });
    // A failed call gives false; otherwise the server's answer is returned.
    return kaydedildi.value_or(false);
}
