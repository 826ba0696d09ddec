/*
 * Tayrinti_fatura is a modal dialog that shows one document's lines in a grid, its header fields
 * in an info box and its totals in a totals box. Ac builds the dialog on the stack, loads the
 * lines into fatura and the totals into alt through the server proxy, and stops without showing
 * anything if either load fails. EnIyile then fits the columns, fills the labels from the first
 * row of each data set, sizes the window to the screen and formats the amounts before exec shows
 * it. The grid is bound to fatura in the constructor, before any rows arrive.
 */
#include "ayrinti_faturau.h"

#include "grid_helpers/veri_yardimcilari.h"
#include "platform/tasks.h"
#include "platform/ui/grid_view.h"
#include "remote/proxim.h"
#include "session/baglantiu.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

using velmora::CellKind;

namespace {

// The same view name goes to columnTable and to columnName, so the summary calls name columns of
// this table.
const char kGorunum[] = "cxGridDBTableView1";

// clang-format off
QVector<velmora::GridColumn> faturaSutunlari()
{
    // Seventeen entries set no .visible = false. Two entries share the caption Açıklama (STOKADI
    // and SATIRACIKLMASI), so a column is told apart by its fieldName, not its caption.
    return velmora::columnTable(
        kGorunum,
        {
            {.fieldName = "OEMNO", .caption = "Oem No"},
            {.fieldName = "STOKADI", .caption = "Açıklama"},
            {.fieldName = "FINISHKOD", .caption = "Finish Kod"},
            {.fieldName = "MARKA", .caption = "Marka"},
            {.fieldName = "MODEL", .caption = "Model"},
            {.fieldName = "ANAGRUP", .caption = "Ana Grup"},
            {.fieldName = "BIRIM", .caption = "Birim"},
            {.fieldName = "STOKHAR_MIKTAR", .caption = "Miktar", .kind = CellKind::Number},
            {.fieldName = "STOKHAR_TLBIRIMFIYATI", .caption = "Birim Fiyat", .kind = CellKind::Number},
            {.fieldName = "STOKHAR_TLTUTAR", .caption = "Tutar", .kind = CellKind::Number},
            {.fieldName = "STOKHAR_INDIRIM1", .caption = "%İnd1 ", .kind = CellKind::Number},
            {.fieldName = "STOKHAR_INDIRIM2", .caption = "%İnd2", .kind = CellKind::Number},
            {.fieldName = "KDV", .caption = "Kdv", .kind = CellKind::Number},
            {.fieldName = "STOKHAR_TOPLAMINDIRIM", .caption = "İndirim Tutarı", .kind = CellKind::Number},
            {.fieldName = "STOKHAR_TOPLAMMASRAF", .caption = "Masraf Toplamı", .kind = CellKind::Number},
            {.fieldName = "STOKHAR_NETTLBIRIMFIYATI", .caption = "Net Birim Fiyat", .kind = CellKind::Number},
            {.fieldName = "STOKHAR_NETTLTUTAR", .caption = "Net Tutar", .kind = CellKind::Number},
            {.fieldName = "OZELKOD", .caption = "Özel Kod", .visible = false},
            {.fieldName = "BARKOD", .caption = "Barkod", .visible = false},
            {.fieldName = "STOKHAR_HAREKETTARIHI", .caption = "Tarih", .visible = false},
            {.fieldName = "STOKHAR_HAREKETTIPI2", .caption = "Türü", .visible = false},
            {.fieldName = "EVRAKNO", .caption = "Evrak No", .visible = false},
            {.fieldName = "STOKHAR_TLVERGI", .caption = "Vergi", .visible = false, .kind = CellKind::Number},
            {.fieldName = "IRSALIYEEVRAKNO", .caption = "İrsaliye No", .visible = false},
            {.fieldName = "STOKHAR_IRSTARIHI", .caption = "İrsaliye Tarihi", .visible = false},
            {.fieldName = "SATIRACIKLMASI", .caption = "Açıklama", .visible = false},
            {.fieldName = "STOKHAR_SAAT", .caption = "Saat", .visible = false},
            {.fieldName = "STOKHAR_VADE", .caption = "Vade(Gün)", .visible = false},
            {.fieldName = "SIPARISEVRAKNO", .caption = "Sipariş EvrakNo", .visible = false},
            {.fieldName = "SIPARISTARIHI", .caption = "Sipariş Tarihi", .visible = false},
            {.fieldName = "IRSALIYETIP2", .caption = "İrsaliye Tipi", .visible = false},
            {.fieldName = "STOKHAR_INDIRIM3", .caption = "%İnd3", .visible = false, .offered = false},
            {.fieldName = "STOKHAR_INDIRIM4", .caption = "%İnd4", .visible = false, .offered = false},
            {.fieldName = "STOKHAR_INDIRIM5", .caption = "%İnd5", .visible = false, .offered = false},
            {.fieldName = "STOKHAR_INDIRIM6", .caption = "%İnd6", .visible = false, .offered = false},
            {.fieldName = "STOKHAR_INDIRIM7", .caption = "%İnd7", .visible = false, .offered = false},
            {.fieldName = "STOKHAR_INDIRIM8", .caption = "%İnd8", .visible = false, .offered = false},
            {.fieldName = "STOKHAR_DOVIZBIRIMFIYATI", .caption = "Döviz Birim Fiyat", .visible = false, .offered = false},
            {.fieldName = "STOKHAR_DOVIZVERGI", .caption = "Döviz Vergi", .visible = false, .offered = false},
            {.fieldName = "STOKHAR_DOVIZTUTAR", .caption = "Döviz Tutar", .visible = false, .offered = false},
            {.fieldName = "STOKHAR_PARTI", .caption = "Parti", .visible = false, .offered = false},
            {.fieldName = "STOKHAR_BEDEN", .caption = "Beden", .visible = false, .offered = false},
            {.fieldName = "STOKHAR_RENK", .caption = "Renk", .visible = false, .offered = false},
            {.fieldName = "STOKHAR_MASRAF1", .caption = "%Masraf1", .visible = false, .offered = false},
            {.fieldName = "STOKHAR_MASRAF2", .caption = "%Masraf2", .visible = false, .offered = false},
            {.fieldName = "STOKHAR_DOVIZTOPLAMINDIRIM", .caption = "Döviz İndirim Tutar", .visible = false, .offered = false},
            {.fieldName = "STOKHAR_DOVIZTOPLAMMASRAF", .caption = "Döviz Masraf Tutarı", .visible = false, .offered = false},
            {.fieldName = "STOKHAR_NETDOVIZBIRIMFIYATI", .caption = "Net Döviz Birim Fiyat", .visible = false, .offered = false},
            {.fieldName = "STOKHAR_NETDOVIZTUTAR", .caption = "Net Döviz Tutar", .visible = false, .offered = false},
            {.fieldName = "STOKHAR_KURTL", .caption = "KurTL", .visible = false, .offered = false},
            {.fieldName = "SIPARISTIPI", .caption = "SIPARISTIPI", .visible = false, .offered = false},
            {.fieldName = "IRSALIYETIPINO", .caption = "IRSALIYETIPINO", .visible = false, .offered = false},
            {.fieldName = "STOKCARIKOD", .caption = "STOKCARIKOD", .visible = false, .offered = false},
            {.fieldName = "SUBE_NO", .caption = "SUBE_NO", .visible = false, .offered = false},
            {.fieldName = "STOKHAR_CARINO", .caption = "STOKHAR_CARINO", .visible = false, .offered = false},
            {.fieldName = "KUR_KURSIMGE", .caption = "KUR_KURSIMGE", .visible = false, .offered = false},
            {.fieldName = "SATICIADI", .caption = "Satıcısı", .visible = false, .offered = false},
            {.fieldName = "URETICIKODU", .caption = "URETICIKODU", .visible = false, .offered = false},
            {.fieldName = "DPKOD", .caption = "DPKOD", .visible = false, .offered = false},
            {.fieldName = "ENADI", .caption = "ENADI", .visible = false, .offered = false},
            {.fieldName = "PKOD", .caption = "PKOD", .visible = false, .offered = false},
            {.fieldName = "BELGENO", .caption = "BELGENO", .visible = false, .offered = false},
            {.fieldName = "IDNO", .caption = "IDNO", .visible = false, .offered = false},
        });
}
// clang-format on

} // namespace

Tayrinti_fatura::Tayrinti_fatura(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("ayrinti_fatura"));
    setWindowTitle(QStringLiteral("Evrak Ayrıntısı"));
    fatura.setObjectName(QStringLiteral("fatura"));
    alt.setObjectName(QStringLiteral("alt"));

    // Parented to the dialog, so the dialog deletes it.
    cxGrid2 = new velmora::GridView(this);
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    // The columns are set before the summaries so that the summary calls name columns that already
    // exist.
    cxGrid2->setColumns(faturaSutunlari());
    gecmisIzgarasi(cxGrid2);
    // The footer counts the rows under OEMNO and sums the quantities.
    cxGrid2->setSummary(velmora::columnName(kGorunum, "OEMNO"), velmora::SummaryKind::Count);
    cxGrid2->setSummary(velmora::columnName(kGorunum, "STOKHAR_MIKTAR"), velmora::SummaryKind::Sum);
    // Bound while fatura is still empty; Ac fills it after construction.
    cxGrid2->setDataSet(&fatura);

    auto* bilgiler = new QGroupBox(QStringLiteral("Evrak Bilgileri"), this);
    auto* bilgiDuzen = new QGridLayout(bilgiler);
    // Five label rows numbered 0 to 4; EnIyile fills them from fatura's first row.
    _tarih = bilgiSatiri(bilgiDuzen, 0, "Tarih:", "_tarih", bilgiler);
    _evrakcinsi = bilgiSatiri(bilgiDuzen, 1, "Evrak Cinsi:", "_evrakcinsi", bilgiler);
    _saticiadi = bilgiSatiri(bilgiDuzen, 2, "Temsilci:", "_saticiadi", bilgiler);
    _evrakno = bilgiSatiri(bilgiDuzen, 3, "Evrak No:", "_evrakno", bilgiler);
    _vadegun = bilgiSatiri(bilgiDuzen, 4, "Vade (Gün):", "_vadegun", bilgiler);

    // m_toplamlar is handed to toplamGrubu, and EnIyile later writes the totals into its labels.
    QGroupBox* toplamlar = toplamGrubu(this, QString(), m_toplamlar);
    const GecmisCercevesi cerceve =
        gecmisCercevesi(this, cxGrid2, "Kapat", DugmeYeri::Sutunda, {}, {{bilgiler}, {nullptr, 1}, {toplamlar}});
    // The close and Excel buttons are the ones the frame created.
    Kapat = cerceve.kapat;
    Button2 = cerceve.excel;
}

void Tayrinti_fatura::Ac(QWidget* owner, velmora::ServerConnection& bagc, int carino, int idno)
{
    // A stack object, so the dialog is destroyed when Ac returns, whether or not it was shown.
    Tayrinti_fatura pencere(owner);
    // The lines need both carino and idno; the totals only idno.
    if (!tabloYukle(bagc, pencere.fatura,
                    [&](TServerMethods1Client& proxy) { return proxy.FaturaGetir(carino, idno); }))
        return;
    // Tried only after the lines loaded; either failure returns without showing the dialog.
    if (!tabloYukle(bagc, pencere.alt, [&](TServerMethods1Client& proxy) { return proxy.FaturaAltGetir(idno); }))
        return;
    // Runs after both loads, so the fit and the labels see the data.
    pencere.EnIyile();
    pencere.exec();
}

void Tayrinti_fatura::EnIyile()
{
    cxGrid2->bestFitAll();

    // The server's totals as they come; a result without a row shows zeros.
    auto toplam = [this](const char* alan) {
        // A field missing from alt gives index -1 and so 0.0, the same as an empty result.
        const int sutun = alt.fieldIndex(QLatin1String(alan));
        return alt.isEmpty() || sutun < 0 ? 0.0 : alt.value(0, sutun).toDouble();
    };
    m_toplamlar.aratoplaml->setText(tutarMetni(toplam("TOPLAM")));
    m_toplamlar.indiriml->setText(tutarMetni(toplam("TOPLAMINDIRIM")));
    m_toplamlar.nettutarl->setText(tutarMetni(toplam("MATRAH")));
    m_toplamlar.geneltoplaml->setText(tutarMetni(toplam("KDVDAHIL")));
    m_toplamlar.vergil->setText(tutarMetni(toplam("KDVTUTAR")));

    auto baslik = [this](const char* alan) {
        const int sutun = fatura.fieldIndex(QLatin1String(alan));
        // displayText gives the field's text as formatted for display; a missing field or an empty
        // fatura gives an empty label.
        return fatura.isEmpty() || sutun < 0 ? QString() : fatura.displayText(0, sutun);
    };
    _tarih->setText(baslik("STOKHAR_HAREKETTARIHI"));
    _evrakcinsi->setText(baslik("STOKHAR_HAREKETTIPI2"));
    _saticiadi->setText(baslik("SATICIADI"));
    _evrakno->setText(baslik("EVRAKNO"));
    _vadegun->setText(baslik("STOKHAR_VADE"));

    // screen() can be null, in which case the size is left alone; on a 1920 x 1080 screen the
    // dialog becomes 1840 x 930.
    if (const QScreen* ekran = screen())
        resize(ekran->geometry().width() - 80, ekran->geometry().height() - 150);
    // Sets the amount display format on fatura's floating-point fields after the columns were
    // fitted.
    OndalikBicimle(fatura);
}
