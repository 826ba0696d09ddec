/*
 * Shows one earlier order in a modal dialog. Ac builds the window, loads the order's lines into
 * sepet through tabloYukle and formats their decimals. A second remote call copies the order's
 * footer into asagi, and SepetHesapla turns the lines into money totals and fills the labels and
 * message boxes from asagi. The grid is bound to sepet, and its resize events come back through
 * eventFilter to spread the column widths by weight. The "Tekrar Sipariş" button stays hidden
 * unless tekrarSiparisVar allows it for the account. A click collects the lines into m_tekrar and
 * accepts, and Ac hands m_tekrar to tekrarSiparisVer once exec has returned.
 */
#include "ayrinti_siparisu.h"

#include "grid_helpers/veri_yardimcilari.h"
#include "platform/tasks.h"
#include "platform/ui/grid_view.h"
#include "rules/number_format.h"
#include "session/baglantiu.h"
#include "session/uzak_cagri.h"
#include "tekrar_siparis_istegi.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

using velmora::CellKind;

namespace {

// Every column name is built from this view name, both in columnTable and in the columnName
// lookups for the summaries, so the two must use the same constant or the summaries would name
// columns that do not exist.
const char kGorunum[] = "cxGridDBTableView1";

// clang-format off
QVector<velmora::GridColumn> siparisSatirSutunlari()
{
    // Only the visible columns carry a weight; eventFilter passes the grid's width to
    // applyWeightWidths on each resize. The hidden columns still describe fields of the loaded
    // lines, so they stay available to the data set and to tekrarSatirlari without taking grid
    // space.
    return velmora::columnTable(
        kGorunum,
        {
            {.fieldName = "VERILISTARIHI", .caption = "Sipariş Tarihi", .weight = 1},
            {.fieldName = "BARKOD", .caption = "Barkod", .weight = 2},
            {.fieldName = "FINISHKOD", .caption = "FinishKod", .weight = 2},
            {.fieldName = "OEMNO", .caption = "OEMNo", .weight = 2},
            {.fieldName = "STOKADI", .caption = "Stok Açıklama", .weight = 3},
            {.fieldName = "MIKTAR", .caption = "Miktar", .weight = 1, .kind = CellKind::Number},
            {.fieldName = "BIRIMFIYAT", .caption = "Birim Fiyat", .weight = 1, .kind = CellKind::Number},
            {.fieldName = "TUTAR", .caption = "Tutar", .weight = 1, .kind = CellKind::Number},
            {.fieldName = "INDIRIMYAZI", .caption = "İn.Oranı%", .weight = 2, .alignment = Qt::AlignCenter},
            {.fieldName = "NETBIRIMFIYAT", .caption = "Net Fiyat", .weight = 1, .kind = CellKind::Number},
            {.fieldName = "KDV", .caption = "KDV", .weight = 1, .kind = CellKind::Number},
            {.fieldName = "VERGITUTARI", .caption = "Vergi Tutarı", .weight = 1, .kind = CellKind::Number},
            {.fieldName = "NETTUTAR", .caption = "Net Tutar", .weight = 1, .kind = CellKind::Number},
            {.fieldName = "VEREN", .caption = "Veren", .weight = 1},
            {.fieldName = "TESLIMEDILEN", .caption = "Teslim Edilen", .weight = 1, .kind = CellKind::Number},
            {.fieldName = "KALAN", .caption = "Kalan Bakiye", .weight = 1, .kind = CellKind::Number},
            {.fieldName = "SIRANO", .caption = "SIRANO", .visible = false},
            {.fieldName = "SIPARISNO", .caption = "Sipariş No", .visible = false},
            {.fieldName = "CARINO", .caption = "CARINO", .visible = false},
            {.fieldName = "TARIH", .caption = "Tarih", .visible = false},
            {.fieldName = "AKTAR", .caption = "AKTAR", .visible = false},
            {.fieldName = "STOKNO", .caption = "STOKNO", .visible = false},
            {.fieldName = "INDIRIMORANI1", .caption = "İn.Oranı%", .visible = false, .kind = CellKind::Number},
            {.fieldName = "INDIRIMORANI2", .caption = "INDIRIMORANI2", .visible = false, .kind = CellKind::Number},
            {.fieldName = "INDIRIMORANI3", .caption = "INDIRIMORANI3", .visible = false, .kind = CellKind::Number},
            {.fieldName = "INDIRIMORANI4", .caption = "INDIRIMORANI4", .visible = false, .kind = CellKind::Number},
            {.fieldName = "INDIRIMTUTAR", .caption = "İndirim Tutar", .visible = false, .kind = CellKind::Number},
            {.fieldName = "KUR", .caption = "Kur", .visible = false},
            {.fieldName = "KURTL", .caption = "KURTL", .visible = false, .kind = CellKind::Number},
            {.fieldName = "VERENIDNO", .caption = "VERENIDNO", .visible = false},
            {.fieldName = "SAAT", .caption = "Saat", .visible = false},
            {.fieldName = "TESLIMID", .caption = "TESLIMID", .visible = false},
            {.fieldName = "KARGOID", .caption = "KARGOID", .visible = false},
            {.fieldName = "ACIKLAMA", .caption = "Açıklama", .visible = false},
            {.fieldName = "IDNO", .caption = "IDNO", .visible = false},
            {.fieldName = "VERENSIRANO", .caption = "VERENSIRANO", .visible = false},
            {.fieldName = "CARIKOD", .caption = "Cari Kod", .visible = false},
            {.fieldName = "CARIADI", .caption = "Cari Adı", .visible = false},
            {.fieldName = "OEM1", .caption = "OEM1", .visible = false},
            {.fieldName = "OEM2", .caption = "OEM2", .visible = false},
            {.fieldName = "OEM3", .caption = "OEM3", .visible = false},
            {.fieldName = "OEM4", .caption = "OEM4", .visible = false},
            {.fieldName = "STOK_STOKNO", .caption = "STOK_STOKNO", .visible = false},
            {.fieldName = "URETICIKODU", .caption = "URETICIKODU", .visible = false},
            {.fieldName = "DIGERADI", .caption = "DIGERADI", .visible = false},
            {.fieldName = "DPKOD", .caption = "DPKOD", .visible = false},
            {.fieldName = "MARKA", .caption = "Marka", .visible = false},
            {.fieldName = "MODEL", .caption = "Model", .visible = false},
            {.fieldName = "ANAGRUP", .caption = "Ana Grup", .visible = false},
            {.fieldName = "OZELKOD", .caption = "Özel Kod", .visible = false},
            {.fieldName = "PKOD", .caption = "PKOD", .visible = false},
            {.fieldName = "TESLIM", .caption = "TESLIM", .visible = false},
            {.fieldName = "KARGO", .caption = "KARGO", .visible = false},
        });
}
// clang-format on

} // namespace

Tayrinti_siparis::Tayrinti_siparis(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("ayrinti_siparis"));
    setWindowTitle(QStringLiteral("Sipariş Ayrıntısı"));
    sepet.setObjectName(QStringLiteral("sepet"));

    cxGrid2 = new velmora::GridView(this);
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    cxGrid2->setColumns(siparisSatirSutunlari());
    gecmisIzgarasi(cxGrid2);
    // The footer counts the lines through the order-date column and sums the ordered quantity and
    // the remaining balance.
    cxGrid2->setSummary(velmora::columnName(kGorunum, "VERILISTARIHI"), velmora::SummaryKind::Count);
    cxGrid2->setSummary(velmora::columnName(kGorunum, "MIKTAR"), velmora::SummaryKind::Sum);
    cxGrid2->setSummary(velmora::columnName(kGorunum, "KALAN"), velmora::SummaryKind::Sum);
    // The data set is attached only after the columns and summaries are in place, so the first
    // load already finds the finished column set.
    cxGrid2->setDataSet(&sepet);
    // Filtered so that each resize of the grid reaches eventFilter and the columns are refitted to
    // the new width.
    cxGrid2->installEventFilter(this);

    auto* bilgiler = new QGroupBox(QStringLiteral("Sipariş Bilgileri"), this);
    auto* bilgiDuzen = new QGridLayout(bilgiler);
    // Rows 0 to 4 of the info box; SepetHesapla later writes the footer values from asagi into
    // these labels.
    _sipdurun = bilgiSatiri(bilgiDuzen, 0, "Sipariş Durumu:", "_sipdurun", bilgiler);
    _teslimcinsi = bilgiSatiri(bilgiDuzen, 1, "Teslim Cinsi:", "_teslimcinsi", bilgiler);
    _kargocinsi = bilgiSatiri(bilgiDuzen, 2, "Kargo Cinsi:", "_kargocinsi", bilgiler);
    _kargo = bilgiSatiri(bilgiDuzen, 3, "Kargo:", "_kargo", bilgiler);
    _veren = bilgiSatiri(bilgiDuzen, 4, "Veren:", "_veren", bilgiler);

    // Creates a titled group around one plain-text editor and stores the editor through the
    // reference, so SepetHesapla can fill _sizin and _bizim later.
    auto mesajKutusu = [this](const char* baslik, QPlainTextEdit*& kutu, const char* ad) {
        auto* grup = new QGroupBox(QString::fromUtf8(baslik), this);
        kutu = new QPlainTextEdit(grup);
        kutu->setObjectName(QLatin1String(ad));
        (new QVBoxLayout(grup))->addWidget(kutu);
        return grup;
    };
    QGroupBox* sizinGrubu = mesajKutusu("Mesajınız:", _sizin, "_sizin");
    QGroupBox* bizimGrubu = mesajKutusu("Siparişi Alanın Notu:", _bizim, "_bizim");

    // toplamGrubu sets the label pointers in m_toplamlar; SepetHesapla writes the totals into
    // them, so it must not run before this line.
    QGroupBox* toplamlar = toplamGrubu(this, QStringLiteral("Tutar"), m_toplamlar);
    // The frame places the grid and the side panels and returns the close and Excel buttons along
    // with the button column, which is needed below to insert the reorder button.
    const GecmisCercevesi cerceve = gecmisCercevesi(this, cxGrid2, "Button1", DugmeYeri::Sutunda, {},
                                                    {{bilgiler}, {sizinGrubu, 1}, {bizimGrubu, 1}, {toplamlar}});
    Button1 = cerceve.kapat;
    Button2 = cerceve.excel;
    // Created hidden; Ac shows it only when tekrarSiparisVar allows a reorder for the account.
    Button3 = new QPushButton(QStringLiteral("Tekrar Sipariş"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setShortcut(tekrarSiparisKisayolu());
    Button3->setToolTip(
        QStringLiteral("Tekrar Sipariş (%1)").arg(tekrarSiparisKisayolu().toString(QKeySequence::NativeText)));
    Button3->setVisible(false);
    // The click runs inside guarded, so Button3Click is not called directly from the signal.
    connect(Button3, &QPushButton::clicked, this, [this] { velmora::guarded([this] { Button3Click(); }); });
    // Inserted at index 2 of the button column, after the two buttons the frame already put there.
    cerceve.dugmeSutunu->insertWidget(2, Button3);
}

void Tayrinti_siparis::Ac(QWidget* owner, velmora::ServerConnection& bagc, const TSonucBilgisi& bilgi, int idno)
{
    // The dialog lives on the stack, so it exists only for this call; exec blocks until the user
    // closes it.
    Tayrinti_siparis pencere(owner);
    // When the lines cannot be loaded, the function returns here, before the footer call and
    // before exec.
    if (!tabloYukle(bagc, pencere.sepet,
                    [&](TServerMethods1Client& proxy) { return proxy.SiparisAyrintisi2(bilgi.CARINO(), idno); }))
        return;
    OndalikBicimle(pencere.sepet);
    // The footer is copied only when the server returns a record; otherwise asagi keeps its
    // default values and the labels show those. The result of this call is not checked, so the
    // window still opens.
    uzakCagri(bagc, [&](TServerMethods1Client& proxy) {
        if (const TSiparisDipAyrinti* dip = proxy.SiparisAytintisiDip(0, idno))
            pencere.asagi.Kopyala(*dip);
    });
    pencere.SepetHesapla();
    pencere.Button3->setVisible(tekrarSiparisVar(bilgi.CARINO()));
    pencere.exec();
    // Runs whatever way the window closed; m_tekrar holds lines only when Button3Click accepted.
    tekrarSiparisVer(bilgi.CARINO(), pencere.m_tekrar);
}

void Tayrinti_siparis::SepetHesapla()
{
    sepet.disableControls();
    sepet.first();
    // siparisSatirTutarlari reads the per-line amounts from sepet, and siparisToplamlari reduces
    // them to the gross, discount, tax, net and tax-included totals.
    const SiparisToplamlari t = siparisToplamlari(siparisSatirTutarlari(sepet));
    m_toplamlar.aratoplaml->setText(tutarMetni(t.toplam));
    m_toplamlar.indiriml->setText(tutarMetni(t.indirim));
    m_toplamlar.vergil->setText(tutarMetni(t.vergi));
    m_toplamlar.nettutarl->setText(tutarMetni(t.net));
    // The grand total alone is formatted with an explicit pattern rather than tutarMetni.
    m_toplamlar.geneltoplaml->setText(velmora::formatNumber(t.kdvDahil, QStringLiteral("#,###,##00.00")));
    sepet.enableControls();

    _sipdurun->setText(asagi.Durumu());
    _teslimcinsi->setText(asagi.TeslimCinsi());
    _kargocinsi->setText(asagi.KargoCinsi());
    _kargo->setText(asagi.Kargo());
    _veren->setText(asagi.Veren());
    _sizin->setPlainText(asagi.SizinMesaj());
    _bizim->setPlainText(asagi.BizimMesaj());
    // The seller's note goes under a divider in the note box only when it has text after trimming,
    // so a note of blanks adds nothing.
    if (!asagi.SaticiNotu().trimmed().isEmpty()) {
        _bizim->appendPlainText(QStringLiteral("----------------------"));
        _bizim->appendPlainText(QStringLiteral("Satıcı Notu:"));
        _bizim->appendPlainText(asagi.SaticiNotu());
    }

    // Sized from the whole screen: on a 1920×1080 screen the window becomes 1820×930. When no
    // screen is known, the size is left as it was.
    if (const QScreen* ekran = screen())
        resize(ekran->geometry().width() - 100, ekran->geometry().height() - 150);
}

bool Tayrinti_siparis::eventFilter(QObject* watched, QEvent* event)
{
    // Every resize of the grid spreads the column widths over its new width. The event is never
    // swallowed, because the base result is always returned.
    if (watched == cxGrid2 && event->type() == QEvent::Resize)
        cxGrid2->applyWeightWidths(cxGrid2->width());
    return QDialog::eventFilter(watched, event);
}

void Tayrinti_siparis::Button3Click()
{
    // When tekrarSatirlari yields nothing the window stays open; otherwise accept ends exec and Ac
    // forwards the lines.
    m_tekrar = tekrarSatirlari(sepet);
    if (!m_tekrar.isEmpty())
        accept();
}
