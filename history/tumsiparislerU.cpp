/*
 * Shows a modal dialog listing a customer's order lines, either all of them or those of one stock
 * item. Ac builds the dialog on the stack, copies the session info and stock number, and clones
 * the connection. It then adjusts two columns by customer type. Getir loads the lines through that
 * clone into bakiyesepet, which the grid displays, and Goster sizes the window to the screen
 * before exec runs it. Every column, summary and visibility change is addressed under the one view
 * name kGorunum.
 */
#include "tumsiparislerU.h"

#include "gecmis_ortak.h"
#include "grid_helpers/durum_resimleri.h"
#include "grid_helpers/veri_yardimcilari.h"
#include "platform/server_connection.h"
#include "platform/tasks.h"
#include "platform/ui/grid_view.h"
#include "session/baglantiu.h"
#include "session/uzak_cagri.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

using velmora::CellKind;

namespace {

// The view name the columns are built under. Each later columnName lookup passes this same name to
// address a column.
const char kGorunum[] = "cxGridDBTableView1";

// clang-format off
QVector<velmora::GridColumn> tumSiparisSutunlari()
{
    // IDNO appears twice. The second entry carries its own objectName, IDNO2, so the two columns
    // get different object names. Entries with visible=false start hidden.
    return velmora::columnTable(
        kGorunum,
        {
            {.fieldName = "VERILISTARIHI", .caption = "Sipariş Tarihi"},
            {.fieldName = "BARKOD", .caption = "Barkod"},
            {.fieldName = "FINISHKOD", .caption = "FinishKod"},
            {.fieldName = "OEMNO", .caption = "OEMNo"},
            {.fieldName = "STOKADI", .caption = "Stok Açıklama"},
            {.fieldName = "MIKTAR", .caption = "Miktar", .kind = CellKind::Number},
            {.fieldName = "BIRIMFIYAT", .caption = "Birim Fiyat", .kind = CellKind::Number},
            {.fieldName = "TUTAR", .caption = "Tutar", .kind = CellKind::Number},
            {.fieldName = "INDIRIMORANI1", .caption = "İn.Oranı%", .kind = CellKind::Number},
            {.fieldName = "NETBIRIMFIYAT", .caption = "Net Fiyat", .kind = CellKind::Number},
            {.fieldName = "KDV", .caption = "KDV", .kind = CellKind::Number},
            {.fieldName = "VERGITUTARI", .caption = "Vergi Tutarı", .kind = CellKind::Number},
            {.fieldName = "NETTUTAR", .caption = "Net Tutar", .kind = CellKind::Number},
            {.fieldName = "VEREN", .caption = "Veren"},
            {.fieldName = "TESLIMEDILEN", .caption = "Teslim Edilen", .kind = CellKind::Number},
            {.fieldName = "KALAN", .caption = "Kalan Bakiye", .kind = CellKind::Number},
            {.fieldName = "DURUM", .caption = "Durum", .kind = CellKind::Image, .width = 60, .images = durumResimleri()},
            {.fieldName = "ELDEKI", .caption = "Eldeki", .visible = false, .offered = false, .kind = CellKind::Number},
            {.fieldName = "TARIH", .caption = "Tarih", .visible = false},
            {.fieldName = "KUR", .caption = "Kur", .visible = false},
            {.fieldName = "SAAT", .caption = "Saat", .visible = false},
            {.fieldName = "ACIKLAMA", .caption = "Açıklama", .visible = false},
            {.fieldName = "OEM1", .caption = "OEM1", .visible = false},
            {.fieldName = "OEM3", .caption = "OEM3", .visible = false},
            {.fieldName = "OEM2", .caption = "OEM2", .visible = false},
            {.fieldName = "OEM4", .caption = "OEM4", .visible = false},
            {.fieldName = "DIGERADI", .caption = "DIGERADI", .visible = false},
            {.fieldName = "DPKOD", .caption = "DPKOD", .visible = false},
            {.fieldName = "MARKA", .caption = "Marka", .visible = false},
            {.fieldName = "MODEL", .caption = "Model", .visible = false},
            {.fieldName = "ANAGRUP", .caption = "Ana Grup", .visible = false},
            {.fieldName = "OZELKOD", .caption = "Özel Kod", .visible = false},
            {.fieldName = "PKOD", .caption = "PKOD", .visible = false},
            {.fieldName = "SIRANO", .caption = "SIRANO", .visible = false, .offered = false},
            {.fieldName = "SIPARISNO", .caption = "Sipariş No", .visible = false, .offered = false},
            {.fieldName = "AKTAR", .caption = "AKTAR", .visible = false, .offered = false},
            {.fieldName = "STOKNO", .caption = "STOKNO", .visible = false, .offered = false},
            {.fieldName = "ILKFIYAT", .caption = "İlk Fiyat", .visible = false, .offered = false, .kind = CellKind::Number},
            {.fieldName = "INDIRIMORANI2", .caption = "INDIRIMORANI2", .visible = false, .offered = false, .kind = CellKind::Number},
            {.fieldName = "INDIRIMORANI3", .caption = "INDIRIMORANI3", .visible = false, .offered = false, .kind = CellKind::Number},
            {.fieldName = "INDIRIMTUTAR", .caption = "İndirim Tutar", .visible = false, .offered = false, .kind = CellKind::Number},
            {.fieldName = "KURTL", .caption = "KURTL", .visible = false, .offered = false, .kind = CellKind::Number},
            {.fieldName = "VERENIDNO", .caption = "VERENIDNO", .visible = false, .offered = false},
            {.fieldName = "TESLIMID", .caption = "TESLIMID", .visible = false, .offered = false},
            {.fieldName = "KARGOID", .caption = "KARGOID", .visible = false, .offered = false},
            {.fieldName = "IDNO", .caption = "IDNO", .visible = false, .offered = false},
            {.fieldName = "VERENSIRANO", .caption = "VERENSIRANO", .visible = false, .offered = false},
            {.fieldName = "CARIKOD", .caption = "Cari Kod", .visible = false, .offered = false},
            {.fieldName = "CARIADI", .caption = "Cari Adı", .visible = false, .offered = false},
            {.fieldName = "STOK_STOKNO", .caption = "STOK_STOKNO", .visible = false, .offered = false},
            {.fieldName = "URETICIKODU", .caption = "URETICIKODU", .visible = false, .offered = false},
            {.fieldName = "TESLIM", .caption = "TESLIM", .visible = false, .offered = false},
            {.fieldName = "KARGO", .caption = "KARGO", .visible = false, .offered = false},
            {.objectName = "IDNO2", .fieldName = "IDNO", .caption = "IDNO", .visible = false, .offered = false},
            {.fieldName = "STOKHAR_NO", .caption = "STOKHAR_NO", .visible = false, .offered = false},
            {.fieldName = "ALINANSIPARIS", .caption = "ALINANSIPARIS", .visible = false, .offered = false, .kind = CellKind::Number},
            {.fieldName = "VERILENSIPARIS", .caption = "VERILENSIPARIS", .visible = false, .offered = false, .kind = CellKind::Number},
        });
}
// clang-format on

} // namespace

Ttumsiparisler::Ttumsiparisler(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("tumsiparisler"));
    setWindowTitle(QStringLiteral("Sipariş Hareketleri"));
    bakiyesepet.setObjectName(QStringLiteral("bakiyesepet"));

    cxGrid1 = new velmora::GridView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    // The summaries and visibility changes below name columns from this table, so it is set before
    // them.
    cxGrid1->setColumns(tumSiparisSutunlari());
    gecmisIzgarasi(cxGrid1);
    // The count over VERILISTARIHI gives the number of lines. MIKTAR and KALAN are totalled.
    cxGrid1->setSummary(velmora::columnName(kGorunum, "VERILISTARIHI"), velmora::SummaryKind::Count);
    cxGrid1->setSummary(velmora::columnName(kGorunum, "MIKTAR"), velmora::SummaryKind::Sum);
    cxGrid1->setSummary(velmora::columnName(kGorunum, "KALAN"), velmora::SummaryKind::Sum);
    // The grid is bound to the data set last, after its columns and summaries exist.
    cxGrid1->setDataSet(&bakiyesepet);

    // The frame supplies the close and export buttons. The dialog keeps pointers to both.
    const GecmisCercevesi cerceve = gecmisCercevesi(this, cxGrid1, "Button1", DugmeYeri::AltSirada);
    Button1 = cerceve.kapat;
    Button2 = cerceve.excel;
}

Ttumsiparisler::~Ttumsiparisler() = default;

void Ttumsiparisler::Ac(QWidget* owner, const velmora::ServerConnection& bagc, const TSonucBilgisi& bilgi, int stokno)
{
    // The dialog lives on the stack. exec blocks until it is closed, and the window and its cloned
    // connection are destroyed when Ac returns.
    Ttumsiparisler pencere(owner);
    pencere.bilgi = bilgi;
    pencere.stokno = stokno;
    // Getir dereferences bagim, so the clone has to exist before Getir runs.
    pencere.bagim = bagc.clone();
    const int tip = bilgi.MusteriTipi();
    // Customer types 1 and 2 show ELDEKI, which the column table hides by default. Type 3 hides
    // DURUM. Any other type keeps the table's defaults.
    if (tip == 1 || tip == 2)
        pencere.cxGrid1->setColumnShown(velmora::columnName(kGorunum, "ELDEKI"), true);
    if (tip == 3)
        pencere.cxGrid1->setColumnShown(velmora::columnName(kGorunum, "DURUM"), false);
    // Data is loaded before Goster sizes the window and exec shows it, so bestFitAll measures the
    // rows that will be seen.
    pencere.Getir();
    pencere.Goster();
    pencere.exec();
}

void Ttumsiparisler::Getir()
{
    uzakCagri(
        *bagim,
        [&](TServerMethods1Client& proxy) {
            // Per the header, a stokno of 0 asks for every line of the customer rather than those
            // of one stock item.
            velmora::Table* sonuc = proxy.TumSiparislerVer(bilgi.CARINO(), stokno);
            // Notifications are held while the content is replaced and formatted. The grid then
            // receives one reset and one cursorMoved when enableControls runs, instead of one per
            // step.
            bakiyesepet.disableControls();
            // The result table is moved from. ColumnTable::fromTable frees its rows one by one as
            // they become columns, so the rows are not held twice.
            bakiyesepet.assignData(std::move(*sonuc));
            // Formatting runs while notifications are still suspended, so its display-format
            // resets merge into the single pending one.
            OndalikBicimle(bakiyesepet);
            bakiyesepet.enableControls();
        },
        Acilis::Dogrudan);
    // Column widths are fitted to the content just loaded.
    cxGrid1->bestFitAll();
}

void Ttumsiparisler::Goster()
{
    // screen() can be null when the window has no screen. In that case the default geometry is
    // kept.
    const QScreen* ekran = screen();
    if (!ekran)
        return;
    // Leaves a 50-pixel margin on the left, top and right and 100 at the bottom. On a 1920×1080
    // screen the window is 1820×930 at (50, 50).
    setGeometry(50, 50, ekran->geometry().width() - 100, ekran->geometry().height() - 150);
}
