/*
 * Shows the entries of one collection or payment in a modal dialog. Ac builds the window, loads
 * the rows for idno into TAH through tabloYukle, lets EnIyile format the decimals and runs exec.
 * The grid is bound to TAH, and the frame helper supplies the close and Excel buttons.
 */
#include "ayrinti_tahsilatu.h"

#include "gecmis_ortak.h"
#include "grid_helpers/veri_yardimcilari.h"
#include "platform/tasks.h"
#include "platform/ui/grid_view.h"
#include "remote/proxim.h"
#include "session/baglantiu.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using velmora::CellKind;

namespace {

// The prefix for every column name built by columnTable.
const char kGorunum[] = "cxGridDBTableView1";

// The columns carry no captions: the headers show the field names.
// clang-format off
QVector<velmora::GridColumn> tahsilatSutunlari()
{
    // Field names keep the server's Turkish letters, while the object names stay ASCII. The
    // currency columns (Kur, KurTL, Döviz Tutar) are hidden and also not offered; EvrakNo, Ref and
    // Saat are only hidden.
    return velmora::columnTable(
        kGorunum,
        {
            {.objectName = "Tarih", .fieldName = "Tarih", .caption = "Tarih"},
            {.objectName = "Turu", .fieldName = "Türü", .caption = "Türü"},
            {.objectName = "Cins", .fieldName = "Cins", .caption = "Cins"},
            {.objectName = "Vade", .fieldName = "Vade", .caption = "Vade"},
            {.objectName = "Tutar", .fieldName = "Tutar", .caption = "Tutar", .kind = CellKind::Number},
            {.objectName = "Aciklama", .fieldName = "Açıklama", .caption = "Açıklama"},
            {.objectName = "EvrakNo", .fieldName = "EvrakNo", .caption = "EvrakNo", .visible = false},
            {.objectName = "Ref", .fieldName = "Ref", .caption = "Ref", .visible = false},
            {.objectName = "Saat", .fieldName = "Saat", .caption = "Saat", .visible = false},
            {.objectName = "Kur", .fieldName = "Kur", .caption = "Kur", .visible = false, .offered = false},
            {.objectName = "KurTL", .fieldName = "KurTL", .caption = "KurTL", .visible = false, .offered = false, .kind = CellKind::Number},
            {.objectName = "DovizTutar", .fieldName = "Döviz Tutar", .caption = "Döviz Tutar", .visible = false, .offered = false, .kind = CellKind::Number},
        });
}
// clang-format on

} // namespace

Tayrinti_tahsilat::Tayrinti_tahsilat(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("ayrinti_tahsilat"));
    setWindowTitle(QStringLiteral("Evrak Ayrıntı"));
    // A fixed starting size, since nothing later in this window resizes it.
    resize(1064, 529);
    TAH.setObjectName(QStringLiteral("TAH"));

    cxGrid2 = new velmora::GridView(this);
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    cxGrid2->setColumns(tahsilatSutunlari());
    gecmisIzgarasi(cxGrid2);
    cxGrid2->setDataSet(&TAH);

    const GecmisCercevesi cerceve = gecmisCercevesi(this, cxGrid2, "Kapat", DugmeYeri::AltSirada);
    Kapat = cerceve.kapat;
    Button2 = cerceve.excel;
}

void Tayrinti_tahsilat::Ac(QWidget* owner, velmora::ServerConnection& bagc, int idno)
{
    Tayrinti_tahsilat pencere(owner);
    // The load's result is ignored, so the window opens even with an empty TAH.
    tabloYukle(bagc, pencere.TAH, [&](TServerMethods1Client& proxy) { return proxy.Tahsilat(idno); });
    pencere.EnIyile();
    pencere.exec();
}

void Tayrinti_tahsilat::EnIyile()
{
    // Formatting is the only adjustment; it runs after the load so it applies to the loaded
    // fields.
    OndalikBicimle(TAH);
}
