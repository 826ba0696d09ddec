/*
 * Shows the stock search results in a grid over the member data set `stok`, and connects the
 * shared search bar's edit box and buttons to that grid. A search empties the grid and detaches
 * it, then runs StokAramaYap on a cloned connection through runTask. When the search ends, the
 * grid is filled again and the tab caption shows the record count. cxGrid1Resize switches between
 * two layouts: a wide one with separate price columns and a narrow one with a single drawn price
 * cell. It does nothing while a search is running. S2Click passes the focused row to the basket's
 * line dialog. koliAdedi reads an item's pack quantity from the list, and searches for the item
 * first when no list is open.
 */
#include "stoklistesi_sekmesi.h"

#include "grid_helpers/durum_resimleri.h"
#include "grid_helpers/veri_yardimcilari.h"
#include "history/tumsiparislerU.h"
#include "kullanici_tipi_sutunlari.h"
#include "platform/tasks.h"
#include "platform/ui/busy_indicator.h"
#include "platform/ui/grid_view.h"
#include "rules/siparis_kurallari.h"
#include "sepet_sekmesi.h"
#include "session/baglantiu.h"
#include "session/uzak_cagri.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

using velmora::CellKind;
using velmora::GridColumn;
using velmora::guarded;

namespace {

// The column table and every columnName lookup below use this view name, so they must agree for a
// field name to find its column.
const char kGorunum[] = "cxGrid1DBTableView1";

// The drawn price cell of the narrow layout.
void fiyatBilgisiCiz(QPainter& p, const QStyleOptionViewItem& secenek, const velmora::DataSet& v, int satir)
{
    auto deger = [&](const char* alan) { return v.value(satir, v.fieldIndex(QLatin1String(alan))).toDouble(); };
    const QString metin =
        fiyatBilgisiMetni(deger("LISTEFIYAT1"), deger("KAMPFIYAT"), deger("NETFIYAT"), deger("KDVDAHIL"));
    const QPalette& renkler = secenek.palette;
    // A drawn cell paints its own background: a selected row gets the highlight, other rows
    // alternate by parity. For example, row 3 gets alternateBase and row 4 gets base.
    if (secenek.state & QStyle::State_Selected)
        p.fillRect(secenek.rect, renkler.highlight());
    else
        p.fillRect(secenek.rect, satir % 2 ? renkler.alternateBase() : renkler.base());
    p.setPen(secenek.state & QStyle::State_Selected ? renkler.highlightedText().color() : renkler.text().color());
    // The text is inset 10 px on each side. CRLF is turned into LF so each break counts once, and
    // the text is trimmed so leading or trailing breaks do not shift it off the vertical centre.
    p.drawText(secenek.rect.adjusted(10, 0, -10, 0), Qt::AlignRight | Qt::AlignVCenter | Qt::TextWordWrap,
               QString(metin).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).trimmed());
}

// clang-format off
QVector<GridColumn> stokSutunlari()
{
    // Weights are relative widths that applyWeightWidths shares out over the grid's width. The
    // last entry has no field, only an object name, and fiyatBilgisiCiz draws it. cxGrid1Resize
    // shows it in place of the separate price columns.
    return velmora::columnTable(
        kGorunum,
        {
            {.fieldName = "DURUM", .caption = "Durum", .weight = 1, .kind = CellKind::Image, .images = durumResimleri()},
            {.fieldName = "OEM1", .caption = "Oem1", .weight = 2},
            {.fieldName = "OEM2", .caption = "Oem2", .weight = 2},
            {.fieldName = "OEM3", .caption = "Oem3", .weight = 2},
            {.fieldName = "ADI", .caption = "Açıklama", .weight = 3},
            {.fieldName = "BARKOD", .caption = "Barkod", .weight = 2, .visible = false},
            {.fieldName = "OEM4", .caption = "Oem4", .weight = 2, .visible = false},
            {.fieldName = "STOK_STOKNO", .weight = 1, .visible = false, .offered = false},
            {.fieldName = "FINISHKOD", .caption = "Finish Kod", .weight = 2},
            {.fieldName = "URETICIKODU", .caption = "Üretici Kod", .weight = 2, .visible = false},
            {.fieldName = "RESIM", .caption = "Resim", .weight = 1, .kind = CellKind::Image, .images = resimVarResimleri()},
            {.fieldName = "OZELKOD1", .caption = "Koli Adet", .weight = 1, .alignment = Qt::AlignCenter},
            {.fieldName = "BARKOD_BARKODNO", .weight = 1, .visible = false, .offered = false},
            {.fieldName = "DIGERADI", .caption = "Diğer Adı", .weight = 3, .visible = false},
            {.fieldName = "DPKOD", .weight = 2, .visible = false, .offered = false},
            {.fieldName = "OEMNO", .caption = "Oem No", .weight = 2, .visible = false},
            {.fieldName = "BIRIM", .caption = "Birim", .weight = 1, .visible = false},
            {.fieldName = "MARKA", .caption = "Marka", .weight = 2},
            {.fieldName = "MODEL", .caption = "Model", .weight = 2, .visible = false},
            {.fieldName = "ANAGRUP", .caption = "Ana Grup", .weight = 2, .visible = false},
            {.fieldName = "OZELKOD", .caption = "Özel Kod", .weight = 2, .visible = false},
            {.fieldName = "KALAN", .caption = "Kalan", .weight = 1, .visible = false, .offered = false, .kind = CellKind::Number},
            {.fieldName = "PKOD", .weight = 1, .visible = false, .offered = false},
            {.fieldName = "KDV", .caption = "KDV", .weight = 1, .visible = false, .kind = CellKind::Number},
            {.fieldName = "ALINANSIPARIS", .caption = "Alınan Sipariş", .weight = 1, .visible = false, .offered = false, .kind = CellKind::Number},
            {.fieldName = "VERILENSIPARIS", .caption = "Verilen Sipariş", .weight = 1, .visible = false, .offered = false, .kind = CellKind::Number},
            {.fieldName = "LISTEFIYAT1", .caption = "Liste Fiyatı", .weight = 2, .visible = false, .kind = CellKind::Number},
            {.fieldName = "KAMPFIYAT", .caption = "Kampanyalı Fiyat", .weight = 2, .visible = false, .kind = CellKind::Number},
            {.fieldName = "FIYAT", .caption = "Liste Fiyatı", .weight = 2, .visible = false, .kind = CellKind::Number},
            {.fieldName = "Y", .caption = "Yeni", .weight = 1, .kind = CellKind::Image, .images = evetHayirResimleri()},
            {.fieldName = "K", .caption = "Kampanyalı", .weight = 1, .kind = CellKind::Image, .images = kampanyaResimleri()},
            {.fieldName = "INDIRIMYAZI", .caption = "İndirim Oran", .weight = 2, .alignment = Qt::AlignCenter},
            {.fieldName = "NETFIYAT", .caption = "Net Fiyatı", .weight = 2, .visible = false, .kind = CellKind::Number},
            {.fieldName = "KDVDAHIL", .caption = "KDV Dahil Fiyat", .weight = 3, .kind = CellKind::Number},
            {.objectName = "FiyatBilgisi", .caption = "Fiyat Bilgisi", .weight = 2, .kind = CellKind::Drawn, .painter = fiyatBilgisiCiz},
        });
}
// clang-format on

} // namespace

// m_arama keeps copies of the bar's pointers, so the widgets are shared with the bar and not
// created here.
StokListesiSekmesi::StokListesiSekmesi(SekmeOrtami& ortam, const AramaCubugu& arama, QWidget* parent)
    : Sekme(ortam, "sstoklistesi", parent)
    , m_arama(arama)
{
    kur();
}

void StokListesiSekmesi::kur()
{
    cxGrid1 = new velmora::GridView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    QFont yazi(QStringLiteral("Arial"));
    yazi.setPixelSize(13);
    cxGrid1->setFont(yazi);
    cxGrid1->setColumns(stokSutunlari());
    cxGrid1->setSummary(velmora::columnName(kGorunum, "OEM1"), velmora::SummaryKind::Count);
    cxGrid1->setHeaderHeight(40);
    cxGrid1->setRowHeight(40);
    // The grid reads straight from `stok`; AramaBaslat detaches it with nullptr while the set is
    // refilled.
    cxGrid1->setDataSet(&stok);
    // The filter routes the grid's Resize events to eventFilter, which reapplies the layout
    // through cxGrid1Resize.
    cxGrid1->installEventFilter(this);

    popstok = new QMenu(this);
    popstok->setObjectName(QStringLiteral("popstok"));
    QAction* S2 = popstok->addAction(QStringLiteral("Sepete Ekle"));
    S2->setObjectName(QStringLiteral("S2"));
    popstok->addSeparator();
    popstok->addAction(QStringLiteral("Sipariş Bakiyeleriniz")); // no action in this menu
    popstok->addSeparator();
    QAction* S3 = popstok->addAction(QStringLiteral("Siparişleri Göster"));
    S3->setObjectName(QStringLiteral("S3"));
    // Adding S2 to cxGrid1 with WidgetWithChildrenShortcut limits Return and Enter to when the
    // grid has focus. In the search box those keys go to eventFilter and start a search instead.
    S2->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    S2->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    cxGrid1->addAction(S2);
    connect(S2, &QAction::triggered, this, [this] { guarded([this] { S2Click(); }); });
    connect(S3, &QAction::triggered, this, [this] { guarded([this] { S3Click(); }); });
    connect(cxGrid1, &velmora::GridView::doubleClicked, this, [this] { guarded([this] { S2Click(); }); });
    connect(cxGrid1, &velmora::GridView::contextMenuRequested, this,
            [this](int, const QPoint& yer) { popstok->popup(yer); });

    QLineEdit* araedit = m_arama.araedit;
    // textEdited fires only for user edits, so the setText below does not loop back here. The text
    // is written back only when aramaMetni changed it, and the cursor is restored because setText
    // moves it to the end.
    connect(araedit, &QLineEdit::textEdited, this, [araedit](const QString& metin) {
        const QString eslenen = aramaMetni(metin);
        if (eslenen != metin) {
            const int imlec = araedit->cursorPosition();
            araedit->setText(eslenen);
            araedit->setCursorPosition(imlec);
        }
    });
    // Return and Enter in the box start a search and Down moves into the list; eventFilter
    // consumes both.
    araedit->installEventFilter(this);
    // From the search box into the list with the arrow key.
    ListeyeGec1 = new QAction(QStringLiteral("Listeye Geç"), this);
    ListeyeGec1->setObjectName(QStringLiteral("ListeyeGec1"));
    ListeyeGec1->setShortcut(QKeySequence(Qt::Key_Down));
    ListeyeGec1->setShortcutContext(Qt::WidgetShortcut);
    araedit->addAction(ListeyeGec1);
    connect(ListeyeGec1, &QAction::triggered, this, [this] {
        // With an empty list, focus stays in the search box.
        if (cxGrid1->rowCount() > 0) {
            m_ortam.sekmeyeGec(this);
            cxGrid1->setFocus();
        }
    });
    m_arama.SpeedButton2->setToolTip(QStringLiteral("Ara (Enter)"));
    connect(m_arama.SpeedButton2, &QToolButton::clicked, this, [this] {
        // The edit box is disabled while a search runs, so both buttons are ignored until it ends.
        if (m_arama.araedit->isEnabled())
            guarded([this] { AramaBaslat(); });
    });
    connect(m_arama.SpeedButton1, &QToolButton::clicked, this, [this] {
        if (m_arama.araedit->isEnabled())
            guarded([this] { Temizle(); });
    });

    auto* duzen = new QVBoxLayout(this);
    duzen->setContentsMargins(0, 0, 0, 0);
    duzen->addWidget(cxGrid1);
}

bool StokListesiSekmesi::eventFilter(QObject* watched, QEvent* event)
{
    // A handled key returns true, so the edit box never sees it as well. Resize events on the grid
    // are not consumed and go on to Sekme::eventFilter.
    if (watched == m_arama.araedit && event->type() == QEvent::KeyPress) {
        const int tus = static_cast<QKeyEvent*>(event)->key();
        if (tus == Qt::Key_Return || tus == Qt::Key_Enter) {
            guarded([this] { AramaBaslat(); });
            return true;
        }
        if (tus == Qt::Key_Down) {
            ListeyeGec1->trigger();
            return true;
        }
    } else if (watched == cxGrid1 && event->type() == QEvent::Resize) {
        guarded([this] { cxGrid1Resize(); });
    }
    return Sekme::eventFilter(watched, event);
}

void StokListesiSekmesi::kullaniciTipineUyarla(int tip)
{
    stokSutunlariniUyarla(*cxGrid1, kGorunum, tip, true);
}

void StokListesiSekmesi::AramaBaslat()
{
    QLineEdit* araedit = m_arama.araedit;
    m_ortam.sekmeyeGec(this);
    // The length is counted after trimming, so " ab " gives 2 and only shows the warning. The tab
    // is switched first so the warning appears over it.
    if (araedit->text().trimmed().size() < 3) {
        MesajVer(QStringLiteral("Lütfen en az 3 harf giriniz !"), MessageKind::Warning, velmora::MessageButton::OK, 0,
                 velmora::MessageButton::OK);
        return;
    }
    // The disabled edit box also serves as the busy flag that cxGrid1Resize and the bar buttons
    // check.
    araedit->setEnabled(false);
    m_arama.gifstokara->start();
    cxGrid1->setDataSet(nullptr);
    // The old list goes before the new one arrives, so two large results are never held at once.
    if (stok.isOpen())
        stok.emptyDataSet();
    // beginUpdate here is paired with the endUpdate in the completion handler, which runs on
    // success and on failure alike.
    cxGrid1->beginUpdate();
    cxGrid1->clearFilters();

    struct Sonuc {
        bool hata = false;
        velmora::ColumnTable tablo;
    };
    // Both functions share the result through a shared_ptr. The work function gets its own
    // connection clone, and the session info and text are captured by value, so it reads no
    // widget.
    auto sonuc = std::make_shared<Sonuc>();
    auto klon = std::shared_ptr<velmora::ServerConnection>(m_ortam.bagc.clone());
    velmora::runTask(
        this,
        [sonuc, klon, bilgi = m_ortam.sbilgi, metin = araedit->text()] {
            // hata is the inverse of StokAramaYap's result, so an answer without IND1 also counts
            // as a failure.
            sonuc->hata = !StokAramaYap(*klon, bilgi, metin, sonuc->tablo);
        },
        [this, sonuc] {
            QLineEdit* araedit = m_arama.araedit;
            araedit->setEnabled(true);
            if (!sonuc->hata) {
                stok.disableControls();
                stok.assignData(std::move(sonuc->tablo));
                OndalikBicimle(stok);
                stok.enableControls();
                // For example, 250 records give the caption "250=Stok Listesi".
                m_ortam.sekmeBasligi(this, QStringLiteral("%1=Stok Listesi").arg(stok.recordCount()));
            }
            cxGrid1->setDataSet(&stok);
            cxGrid1->endUpdate();
            araedit->selectAll();
            araedit->setFocus();
            m_arama.gifstokara->stop();
            // The message comes after the grid is reattached and the animation stopped. The list
            // is emptied and the caption loses its count.
            if (sonuc->hata) {
                MesajVer(QString::fromUtf8(kBaglantiKurulamiyor), MessageKind::Error, velmora::MessageButton::OK, 0,
                         velmora::MessageButton::OK);
                if (stok.isOpen())
                    stok.emptyDataSet();
                m_ortam.sekmeBasligi(this, QStringLiteral("Stok Listesi"));
            }
            // This call comes after the edit box is enabled again, because cxGrid1Resize returns
            // early while it is disabled. Resizes skipped during the search are applied here once.
            cxGrid1Resize();
        });
}

bool StokListesiSekmesi::StokAramaYap(const velmora::ServerConnection& bagc, const TSonucBilgisi& bilgi,
                                      const QString& metin, velmora::ColumnTable& sonuc)
{
    // Each call works on its own clone of `bagc`, so the caller's connection is never used
    // directly.
    const auto klon = bagc.clone();
    try {
        const auto bulundu = uzakCagri(
            *klon,
            [&](TServerMethods1Client& proxy) {
                // The answer is accepted only when it has an IND1 column. Otherwise `sonuc` is
                // left untouched and the lambda returns false.
                velmora::ColumnTable& paket = proxy.StokAraVelmora2(metin, kopyasi(bilgi)).sutunlar();
                if (paket.columnIndex(QStringLiteral("IND1")) < 0)
                    return false;
                sonuc = std::move(paket);
                return true;
            },
            Acilis::SessizDenetle);
        // When uzakCagri yields no value, the result counts as not found.
        return bulundu.value_or(false);
    } catch (const std::exception&) {
        return false;
    }
}

void StokListesiSekmesi::Temizle()
{
    // The caption is reset only when a list was open, but the filters and the search text are
    // cleared in every case.
    if (stok.isOpen()) {
        stok.emptyDataSet();
        m_ortam.sekmeBasligi(this, QStringLiteral("Stok Listesi"));
    }
    m_ortam.sekmeyeGec(this);
    cxGrid1->clearFilters();
    m_arama.araedit->clear();
    m_ortam.aramaKutusunaDon();
}

void StokListesiSekmesi::cariDegisti()
{
    if (stok.isOpen())
        stok.emptyDataSet();
    m_ortam.sekmeBasligi(this, QStringLiteral("0=Stok Listesi"));
    m_ortam.sekmeyeGec(this);
}

void StokListesiSekmesi::cxGrid1Resize()
{
    if (!m_arama.araedit->isEnabled())
        return;
    // The comparison is strict, so a window exactly kWideLayoutWidth wide gets the narrow layout.
    // KAMPFIYAT is hidden in the narrow branch but not shown again in the wide one.
    const bool genis = m_ortam.pencere()->width() > velmora::kWideLayoutWidth;
    cxGrid1->beginUpdate();
    if (genis) {
        for (const char* alan : {"KDVDAHIL", "NETFIYAT", "LISTEFIYAT1"})
            cxGrid1->setColumnVisible(velmora::columnName(kGorunum, alan), true);
        cxGrid1->setColumnVisible(velmora::columnName(kGorunum, "FiyatBilgisi"), false);
        cxGrid1->setRowHeight(70);
    } else {
        for (const char* alan : {"KDVDAHIL", "NETFIYAT", "KAMPFIYAT", "LISTEFIYAT1"})
            cxGrid1->setColumnVisible(velmora::columnName(kGorunum, alan), false);
        cxGrid1->setColumnVisible(velmora::columnName(kGorunum, "FiyatBilgisi"), true);
        cxGrid1->setRowHeight(100);
    }
    // Fixed widths are set after the weight pass so they override it. In the narrow layout OEM1 to
    // OEM3 get 80 px and the price cell 150 px, whatever their weights gave.
    cxGrid1->applyWeightWidths(cxGrid1->width());
    if (!genis) {
        for (const char* alan : {"OEM1", "OEM2", "OEM3"})
            cxGrid1->setColumnWidth(velmora::columnName(kGorunum, alan), 80);
        cxGrid1->setColumnWidth(velmora::columnName(kGorunum, "FiyatBilgisi"), 150);
    }
    cxGrid1->endUpdate();
}

void StokListesiSekmesi::S2Click()
{
    // With no focused row, nothing happens.
    const int satir = cxGrid1->focusedRow();
    if (satir < 0)
        return;
    // Once a line is in, the next code is typed; a cancelled dialog leaves the keys in the list.
    if (m_ortam.sepet->StokSatiriAc(SatirKaynagi::StokListesi, stok, satir))
        m_ortam.aramaKutusunaDon();
    else
        m_ortam.odakla(cxGrid1);
}

void StokListesiSekmesi::S3Click()
{
    const int satir = cxGrid1->focusedRow();
    if (satir < 0)
        return;
    // STOK_STOKNO is a hidden column. toInt gives 0 when the value is missing or not a number.
    const int stokno = stok.value(satir, stok.fieldIndex(QStringLiteral("STOK_STOKNO"))).toInt();
    Ttumsiparisler::Ac(m_ortam.pencere(), m_ortam.bagc, m_ortam.sbilgi, stokno);
}

int StokListesiSekmesi::koliAdedi(const QVariant& stokno, const QString& barkod, const QString& marka)
{
    int koliAdet = 1;
    try {
        // An open list is read at its current record, and only when STOKNO or STOK_STOKNO matches
        // `stokno`. Otherwise, or when the open list is empty, the quantity stays 1.
        if (stok.isOpen() && stok.recordCount() > 0) {
            if (stok.value(QStringLiteral("STOKNO")) == stokno || stok.value(QStringLiteral("STOK_STOKNO")) == stokno)
                koliAdet = stok.value(QStringLiteral("OZELKOD1")).toString().trimmed().toInt();
        } else if (!stok.isOpen()) {
            // No stock list yet: search the line's item so its pack quantity can be read.
            m_arama.araedit->setText(satirAramaMetni(barkod, marka));
            velmora::ColumnTable sonuc;
            // This search runs synchronously on the main connection, unlike AramaBaslat's
            // background task, and it also fills the list and the caption.
            if (StokAramaYap(m_ortam.bagc, m_ortam.sbilgi, m_arama.araedit->text(), sonuc)) {
                stok.assignData(std::move(sonuc));
                OndalikBicimle(stok);
                m_ortam.sekmeBasligi(this, QStringLiteral("%1=Stok Listesi").arg(stok.recordCount()));
            }
            stok.first();
            koliAdet = stok.value(QStringLiteral("OZELKOD1")).toString().trimmed().toInt();
        }
    } catch (const std::exception&) {
        koliAdet = 1;
    }
    // The result is at least 1. For example, OZELKOD1 " 12 " gives 12, while an empty or
    // non-numeric value gives toInt's 0 and so returns 1.
    return std::max(koliAdet, 1);
}
