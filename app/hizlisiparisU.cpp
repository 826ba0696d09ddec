/*
 * Turns pasted or loaded lines of code and quantity into basket lines, by way of a preview.
 * OnizleClick parses the text, searches each distinct normalised code once, keeps the matching
 * items as each line's candidates and fills the preview, one record per entry of m_satirlar;
 * secimIste picks among several candidates. SepeteEkleClick groups the waiting lines by stock
 * number, reads the basket, then adds or updates one basket line per group and writes each line's
 * result back. m_calisiyor keeps searches and sends from overlapping. m_oncekiMiktar and
 * m_eklenenMiktar remember basket quantities across sends until the next preview, so a lost answer
 * can be settled from what the basket holds.
 */
#include "hizlisiparisU.h"

#include "grid_helpers/durum_resimleri.h"
#include "platform/server_connection.h"
#include "platform/sheet_reader.h"
#include "platform/tasks.h"
#include "platform/ui/file_dialogs.h"
#include "platform/ui/grid_view.h"
#include "rules/arama_kodu.h"
#include "rules/number_format.h"
#include "sekme.h"
#include "sepet_sekmesi.h"
#include "session/baglantiu.h"
#include "session/uzak_cagri.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QStringDecoder>
#include <QVBoxLayout>

using velmora::CellKind;
using velmora::guarded;

namespace {

// Names the grid view. Column names passed to setSummary and setColumnShown are built from it, so
// it must match the name given to columnTable.
const char kGorunum[] = "hizliView";

// The codes of an item that a typed code may be: the distributor's, the makers' and OEM numbers.
const char* const kKodAlanlari[] = {"BARKOD", "BARKOD_BARKODNO", "OEM1",      "OEM2",       "OEM3",
                                    "OEM4",   "OEMNO",           "FINISHKOD", "URETICIKODU"};

// clang-format off
QVector<velmora::GridColumn> onizlemeSutunlari()
{
    // Each column's field is one of the fields the constructor sets on onizleme. The three
    // order-comparison columns start hidden, and tekrarSiparis shows them.
    return velmora::columnTable(
        kGorunum,
        {
            {.fieldName = "SATIRNO", .caption = "Satır", .weight = 1, .kind = CellKind::Number},
            {.fieldName = "GIRDI", .caption = "Girdi", .weight = 3},
            {.fieldName = "DURUM", .caption = "Durum", .weight = 1, .kind = CellKind::Image, .images = durumResimleri()},
            {.fieldName = "BARKOD", .caption = "Barkod", .weight = 2},
            {.fieldName = "ADI", .caption = "Açıklama", .weight = 3},
            {.fieldName = "MARKA", .caption = "Marka", .weight = 2},
            {.fieldName = "NETFIYAT", .caption = "Net Fiyat", .weight = 2, .kind = CellKind::Number},
            {.fieldName = "OZELKOD1", .caption = "Koli Adet", .weight = 1, .alignment = Qt::AlignCenter},
            {.fieldName = "MIKTAR", .caption = "Miktar", .weight = 1, .kind = CellKind::Number, .format = "#,##0"},
            {.fieldName = "TUTAR", .caption = "Tutar", .weight = 2, .kind = CellKind::Number},
            {.fieldName = "SIPMIKTAR", .caption = "Sip. Miktar", .weight = 1, .visible = false, .kind = CellKind::Number, .format = "#,##0.##"},
            {.fieldName = "SIPFIYAT", .caption = "Sip. Net Fiyat", .weight = 2, .visible = false, .kind = CellKind::Number},
            {.fieldName = "FARK", .caption = "Fark", .weight = 3, .visible = false},
            {.fieldName = "UYARI", .caption = "Uyarı", .weight = 3},
            {.fieldName = "SECIM", .caption = "Seçim", .weight = 1, .kind = CellKind::Button},
            {.fieldName = "SONUC", .caption = "Sonuç", .weight = 3},
        });
}
// clang-format on

QString sonucMetni(Thizlisiparis::Sonuc sonuc)
{
    // Yok gives an empty text, so a line that was never sent shows nothing under Sonuç. The return
    // after the switch covers a value outside the enumeration.
    switch (sonuc) {
    case Thizlisiparis::Sonuc::Yok:
        return {};
    case Thizlisiparis::Sonuc::Eklendi:
        return QStringLiteral("Sepete eklendi");
    case Thizlisiparis::Sonuc::Birlesti:
        return QStringLiteral("Sepetteki satıra eklendi");
    case Thizlisiparis::Sonuc::Reddedildi:
        return QStringLiteral("Sunucu kabul etmedi");
    case Thizlisiparis::Sonuc::Eklenmedi:
        return QStringLiteral("Eklenmedi");
    case Thizlisiparis::Sonuc::Bilinmiyor:
        return QStringLiteral("Bağlantı koptu: sepette olup olmadığı bilinmiyor");
    }
    return {};
}

// Reads one search-result row into a candidate. A column missing from the table reads as a null
// QVariant, so its number becomes 0 and its text empty.
Thizlisiparis::Aday adayOku(const velmora::Table& t, const QVector<QVariant>& satir)
{
    auto deger = [&](const char* alan) {
        const int i = t.columnIndex(QLatin1String(alan));
        return i < 0 ? QVariant() : satir[i];
    };
    Thizlisiparis::Aday a;
    a.stokno = deger("STOK_STOKNO").toInt();
    // A null DURUM is kept apart as -1 rather than being read as 0.
    a.durum = deger("DURUM").isNull() ? -1 : deger("DURUM").toInt();
    a.barkod = deger("BARKOD").toString();
    a.adi = deger("ADI").toString();
    a.marka = deger("MARKA").toString();
    a.fiyat = deger("FIYAT").toDouble();
    a.netFiyat = deger("NETFIYAT").toDouble();
    a.kdv = deger("KDV").toDouble();
    a.ind1 = deger("IND1").toDouble();
    a.ind2 = deger("IND2").toDouble();
    a.ind3 = deger("IND3").toDouble();
    a.ind4 = deger("IND4").toDouble();
    a.k = deger("K").toInt();
    bool okundu = false;
    // The carton size is read from OZELKOD1 as text. Anything that is not a positive whole number,
    // e.g. empty, "0" or "12a", becomes 1, so every candidate's carton is at least 1.
    const int koli = deger("OZELKOD1").toString().trimmed().toInt(&okundu);
    a.koli = okundu && koli > 0 ? koli : 1;
    return a;
}

// A line still to be sent: never sent, or not in the basket, or lost on the way. A refused line is
// not sent again.
bool bekliyor(Thizlisiparis::Sonuc sonuc)
{
    // Eklendi and Birlesti are already in the basket, and Reddedildi is final, so those three
    // count as done.
    return sonuc == Thizlisiparis::Sonuc::Yok || sonuc == Thizlisiparis::Sonuc::Eklenmedi ||
           sonuc == Thizlisiparis::Sonuc::Bilinmiyor;
}

// Lets the progress bar and the grid repaint while the window works through its calls.
void ciz()
{
    // User input stays queued, so a click made during a loop of calls is handled only after the
    // loop returns.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

// Zero when no candidate is chosen or the quantity could not be read. Otherwise hizliMiktar gets
// the typed quantity and the chosen item's carton size.
int Thizlisiparis::Satir::miktar() const
{
    return aday() && girdi.miktar ? hizliMiktar(*girdi.miktar, aday()->koli) : 0;
}

Thizlisiparis::Thizlisiparis(SekmeOrtami& ortam, QWidget* owner)
    : QDialog(owner)
    , m_ortam(ortam)
{
    setObjectName(QStringLiteral("hizlisiparis"));
    setWindowTitle(QStringLiteral("Hızlı Sipariş"));
    resize(1100, 650);

    auto* aciklama = new QLabel(QStringLiteral("Her satıra bir kod ve miktar yazın ya da tablodan yapıştırın "
                                               "(sekme, noktalı virgül, virgül veya boşlukla ayrılmış)."),
                                this);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setMaximumHeight(160);
    Onizle = new QPushButton(QStringLiteral("Önizle"), this);
    Onizle->setObjectName(QStringLiteral("Onizle"));
    DosyaAc = new QPushButton(QStringLiteral("Dosyadan Al..."), this);
    DosyaAc->setObjectName(QStringLiteral("DosyaAc"));
    SepeteEkle = new QPushButton(QStringLiteral("Sepete Ekle"), this);
    SepeteEkle->setObjectName(QStringLiteral("SepeteEkle"));
    // It stays off until ozetiGoster finds a sendable line that is still waiting.
    SepeteEkle->setEnabled(false);
    Kapat = new QPushButton(QStringLiteral("Kapat"), this);
    Kapat->setObjectName(QStringLiteral("Kapat"));
    ilerleme = new QProgressBar(this);
    ilerleme->setObjectName(QStringLiteral("ilerleme"));
    ilerleme->setValue(0);
    ozet = new QLabel(this);
    ozet->setObjectName(QStringLiteral("ozet"));
    ozet->setWordWrap(true);

    cxGrid1 = new velmora::GridView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setColumns(onizlemeSutunlari());
    // The footer counts input lines and sums the line totals.
    cxGrid1->setSummary(velmora::columnName(kGorunum, "GIRDI"), velmora::SummaryKind::Count);
    cxGrid1->setSummary(velmora::columnName(kGorunum, "TUTAR"), velmora::SummaryKind::Sum);
    cxGrid1->setRowHeight(30);
    // The field names must match the grid columns above. The three money fields use the shared
    // amount format.
    onizleme.setFields(
        {{QStringLiteral("SATIRNO"), velmora::FieldType::Int32, {}},
         {QStringLiteral("GIRDI"), velmora::FieldType::Text, {}},
         {QStringLiteral("DURUM"), velmora::FieldType::Int32, {}},
         {QStringLiteral("BARKOD"), velmora::FieldType::Text, {}},
         {QStringLiteral("ADI"), velmora::FieldType::Text, {}},
         {QStringLiteral("MARKA"), velmora::FieldType::Text, {}},
         {QStringLiteral("NETFIYAT"), velmora::FieldType::Double, QString::fromLatin1(velmora::kAmountFormat)},
         {QStringLiteral("OZELKOD1"), velmora::FieldType::Int32, {}},
         {QStringLiteral("MIKTAR"), velmora::FieldType::Double, {}},
         {QStringLiteral("TUTAR"), velmora::FieldType::Double, QString::fromLatin1(velmora::kAmountFormat)},
         {QStringLiteral("SIPMIKTAR"), velmora::FieldType::Double, {}},
         {QStringLiteral("SIPFIYAT"), velmora::FieldType::Double, QString::fromLatin1(velmora::kAmountFormat)},
         {QStringLiteral("FARK"), velmora::FieldType::Text, {}},
         {QStringLiteral("UYARI"), velmora::FieldType::Text, {}},
         {QStringLiteral("SECIM"), velmora::FieldType::Text, {}},
         {QStringLiteral("SONUC"), velmora::FieldType::Text, {}}});
    cxGrid1->setDataSet(&onizleme);

    auto* dugmeler = new QHBoxLayout;
    dugmeler->addWidget(DosyaAc);
    dugmeler->addWidget(Onizle);
    dugmeler->addWidget(SepeteEkle);
    dugmeler->addWidget(ilerleme, 1);
    dugmeler->addWidget(Kapat);
    auto* duzen = new QVBoxLayout(this);
    duzen->addWidget(aciklama);
    duzen->addWidget(Memo1);
    duzen->addLayout(dugmeler);
    duzen->addWidget(cxGrid1, 1);
    duzen->addWidget(ozet);

    connect(Onizle, &QPushButton::clicked, this, [this] { guarded([this] { OnizleClick(); }); });
    connect(DosyaAc, &QPushButton::clicked, this, [this] { guarded([this] { DosyaAcClick(); }); });
    connect(SepeteEkle, &QPushButton::clicked, this, [this] { guarded([this] { SepeteEkleClick(); }); });
    connect(Kapat, &QPushButton::clicked, this, &QDialog::close);
    connect(cxGrid1, &velmora::GridView::buttonClicked, this,
            [this](const QString&, int satir) { guarded([this, satir] { secimIste(satir); }); });
}

// Loads a previous order for reordering. Its lines are grouped by code key in their order, so in
// OnizleClick the n-th pasted line with a code meets the n-th order line of that code. Nothing
// happens while a search or send is running.
void Thizlisiparis::tekrarSiparis(const QVector<TekrarSatiri>& satirlar)
{
    if (m_calisiyor)
        return;
    // A new order replaces any earlier one in the lookup.
    m_tekrar.clear();
    for (const TekrarSatiri& s : satirlar)
        m_tekrar[velmora::codeKey(s.barkod)].append(s);
    // This is the only place the comparison columns are shown.
    for (const char* alan : {"SIPMIKTAR", "SIPFIYAT", "FARK"})
        cxGrid1->setColumnShown(velmora::columnName(kGorunum, alan), true);
    setWindowTitle(QStringLiteral("Hızlı Sipariş - Tekrar Sipariş"));
    // The order text then goes through the same preview as pasted text, and the user can correct
    // it in the box.
    Memo1->setPlainText(tekrarListesi(satirlar));
    OnizleClick();
    cxGrid1->setFocus();
}

// Searches once per distinct code key on a clone of the session's connection and returns what
// uzakCagri returns. A false return makes OnizleClick keep its earlier preview.
bool Thizlisiparis::adaylariBul(const QStringList& kodlar, QHash<QString, QVector<Aday>>& bulunan)
{
    const auto klon = m_ortam.bagc.clone();
    return uzakCagri(*klon, [&](TServerMethods1Client& proxy) {
        // The bar counts keys, not lines: e.g. 40 pasted lines naming 25 distinct codes advance it
        // 25 steps.
        ilerleme->setRange(0, static_cast<int>(kodlar.size()));
        ilerleme->setValue(0);
        for (const QString& anahtar : kodlar) {
            QVector<Aday> adaylar;
            QSet<int> gorulen;
            const velmora::Table* sonuc = proxy.StokAraVelmora2(anahtar, kopyasi(m_ortam.sbilgi));
            // A returned row is kept only when at least one of its non-blank code fields,
            // normalised with codeKey, equals the key. Other rows are dropped.
            for (const auto& satir : sonuc->rows) {
                bool eslesir = false;
                for (const char* alan : kKodAlanlari) {
                    const int i = sonuc->columnIndex(QLatin1String(alan));
                    if (i >= 0 && !satir[i].toString().trimmed().isEmpty() &&
                        velmora::codeKey(satir[i].toString()) == anahtar)
                        eslesir = true;
                }
                const Aday aday = adayOku(*sonuc, satir);
                // Rows with the same stock number are taken once, so an item found through both
                // its barcode and an OEM number is one candidate, not two.
                if (eslesir && !gorulen.contains(aday.stokno)) {
                    gorulen.insert(aday.stokno);
                    adaylar.append(aday);
                }
            }
            // A key with no match still gets an entry, an empty list, which satiriGoster shows as
            // Bulunamadı.
            bulunan.insert(anahtar, adaylar);
            ilerleme->setValue(ilerleme->value() + 1);
            ciz();
        }
    });
}

void Thizlisiparis::OnizleClick()
{
    if (m_calisiyor)
        return;
    const QVector<HizliSatir> girdiler = hizliSiparisSatirlari(Memo1->toPlainText());
    QStringList kodlar;
    for (const HizliSatir& g : girdiler) {
        // Keys are collected once each, in first-seen order. A line whose code normalises to empty
        // is not searched.
        const QString anahtar = velmora::codeKey(g.kod);
        if (!anahtar.isEmpty() && !kodlar.contains(anahtar))
            kodlar << anahtar;
    }
    QHash<QString, QVector<Aday>> bulunan;
    {
        // The busy flag covers only the search. The guard clears it also when the call throws or
        // returns false.
        m_calisiyor = true;
        const auto bitti = qScopeGuard([this] { m_calisiyor = false; });
        // On failure nothing below runs: the earlier lines, their results and the remembered
        // basket quantities stay as they were.
        if (!adaylariBul(kodlar, bulunan))
            return;
    }
    // A new preview starts over. Results and the quantities remembered per stock number from
    // earlier sends are dropped, so the next send reads the basket afresh.
    m_satirlar.clear();
    m_oncekiMiktar.clear();
    m_eklenenMiktar.clear();
    QHash<QString, int> gorulme;
    for (const HizliSatir& g : girdiler) {
        Satir s;
        s.girdi = g;
        const QString anahtar = velmora::codeKey(g.kod);
        s.adaylar = bulunan.value(anahtar);
        // A single candidate is chosen automatically. With several, none is chosen until the user
        // picks, or the order line below names one.
        if (s.adaylar.size() == 1)
            s.secilen = 0;
        const QVector<TekrarSatiri> siparis = m_tekrar.value(anahtar);
        // Counts this key's appearances so far: the second line with code X takes the second order
        // line for X. Lines beyond the order's count get none.
        const int sira = gorulme[anahtar]++;
        if (sira < siparis.size()) {
            s.tekrar = siparis[sira];
            // The item of the order, when the code now stands for several.
            for (int i = 0; i < s.adaylar.size(); ++i)
                if (s.adaylar[i].stokno == s.tekrar->stokno)
                    s.secilen = i;
        }
        m_satirlar.append(s);
    }
    // One empty record is appended per line and satiriGoster fills it, so record i always matches
    // m_satirlar[i].
    onizleme.disableControls();
    onizleme.emptyDataSet();
    for (int i = 0; i < m_satirlar.size(); ++i) {
        onizleme.append();
        onizleme.post();
        satiriGoster(i);
    }
    onizleme.first();
    onizleme.enableControls();
    ozetiGoster();
}

// A list from a file: a text file of lines as they would be pasted, or a worksheet whose rows are
// the lines. The list goes into the paste box, where it can be corrected, and is previewed.
void Thizlisiparis::DosyaAcClick()
{
    if (m_calisiyor)
        return;
    const QString dosya = velmora::askOpenFileName(this, QStringLiteral("Sipariş Listesi Aç"),
                                                   QStringLiteral("Liste dosyaları (*.csv *.txt *.xls *.xlsx)"));
    if (dosya.isEmpty())
        return;
    // The format is chosen by extension alone: xls and xlsx go to the sheet reader, and anything
    // else is read as text.
    const QString uzanti = QFileInfo(dosya).suffix().toLower();
    QString metin;
    if (uzanti == QLatin1String("xls") || uzanti == QLatin1String("xlsx")) {
        const velmora::SheetContents sayfa = velmora::readSheet(dosya);
        if (!sayfa.error.isEmpty()) {
            MesajVer(sayfa.error, MessageKind::Error, velmora::MessageButton::OK, 0, velmora::MessageButton::OK);
            return;
        }
        metin = tabloMetni(sayfa.rows);
    } else {
        QFile f(dosya);
        if (!f.open(QIODevice::ReadOnly)) {
            MesajVer(QStringLiteral("Dosya açılamadı: %1").arg(f.errorString()), MessageKind::Error,
                     velmora::MessageButton::OK, 0, velmora::MessageButton::OK);
            return;
        }
        const QByteArray bayt = f.readAll();
        // Text files come in UTF-8 (with or without its mark) or in the Turkish Windows code page.
        QStringDecoder utf8(QStringDecoder::Utf8);
        metin = utf8(bayt);
        // A file with Turkish letters saved in the code page is not valid UTF-8 and falls to the
        // second decoder. Without that codec the bytes are read as Latin-1.
        if (utf8.hasError()) {
            QStringDecoder turkce("windows-1254");
            metin = turkce.isValid() ? turkce(bayt) : QString::fromLatin1(bayt);
        }
    }
    Memo1->setPlainText(metin);
    OnizleClick();
}

// Writes line i into record i of the preview and relies on OnizleClick having appended the records
// in the same order.
void Thizlisiparis::satiriGoster(int i)
{
    const Satir& s = m_satirlar[i];
    onizleme.moveTo(i);
    onizleme.edit();
    auto yaz = [&](const char* alan, const QVariant& deger) { onizleme.setValue(QLatin1String(alan), deger); };
    yaz("SATIRNO", s.girdi.satirNo);
    yaz("GIRDI", s.girdi.girdi);
    const Aday* a = s.aday();
    yaz("DURUM", a ? QVariant(a->durum) : QVariant());
    yaz("BARKOD", a ? a->barkod : QString());
    yaz("ADI", a ? a->adi : QString());
    yaz("MARKA", a ? a->marka : QString());
    yaz("NETFIYAT", a ? QVariant(a->netFiyat) : QVariant());
    yaz("OZELKOD1", a ? QVariant(a->koli) : QVariant());
    yaz("MIKTAR", s.gonderilir() ? QVariant(s.miktar()) : QVariant());
    // The total is the quantity times the net price, rounded to two places by IkiHaneYuvarla.
    yaz("TUTAR", s.gonderilir() ? QVariant(velmora::IkiHaneYuvarla(s.miktar() * a->netFiyat)) : QVariant());
    if (s.tekrar) {
        // With no chosen item, tekrarFarki gets no current product.
        std::optional<GuncelUrun> bugun;
        if (a)
            bugun = GuncelUrun{a->durum, a->netFiyat, a->koli};
        yaz("SIPMIKTAR", s.tekrar->miktar);
        yaz("SIPFIYAT", s.tekrar->netFiyat);
        // A code that now stands for several other items is still sold: the choice decides.
        yaz("FARK", a || s.adaylar.isEmpty() ? farkMetni(tekrarFarki(*s.tekrar, bugun)) : QString());
    } else {
        yaz("SIPMIKTAR", QVariant());
        yaz("SIPFIYAT", QVariant());
        yaz("FARK", QString());
    }
    QStringList uyarilar;
    // Warnings add up: e.g. an unknown code with an unreadable quantity shows "Bulunamadı, Miktar
    // okunamadı".
    if (s.adaylar.isEmpty())
        uyarilar << QStringLiteral("Bulunamadı");
    else if (!a)
        uyarilar << QStringLiteral("Birden çok ürün: seçiniz");
    if (!s.girdi.miktar)
        uyarilar << QStringLiteral("Miktar okunamadı");
    yaz("UYARI", uyarilar.join(QStringLiteral(", ")));
    // The button text appears only with two or more candidates, the same limit secimIste uses.
    yaz("SECIM", s.adaylar.size() > 1 ? QStringLiteral("Seç (%1)").arg(s.adaylar.size()) : QString());
    yaz("SONUC", sonucMetni(s.sonuc));
    onizleme.post();
}

// Counts the sendable lines, those of them still waiting, and each result. The Sepete Ekle button
// is on only while some sendable line still waits, so it turns off after a full run.
void Thizlisiparis::ozetiGoster()
{
    int gonderilir = 0;
    int bekleyen = 0;
    QHash<Sonuc, int> sonuclar;
    for (const Satir& s : std::as_const(m_satirlar)) {
        if (s.gonderilir())
            ++gonderilir;
        if (s.gonderilir() && bekliyor(s.sonuc))
            ++bekleyen;
        if (s.sonuc != Sonuc::Yok)
            ++sonuclar[s.sonuc];
    }
    QString metin = QStringLiteral("%1 satır, %2 satır sepete eklenebilir.").arg(m_satirlar.size()).arg(gonderilir);
    // Results appear in a fixed order, each only when present: e.g. "12 satır, 10 satır sepete
    // eklenebilir. Sepete eklendi: 9. Sunucu kabul etmedi: 1."
    for (const Sonuc sonuc :
         {Sonuc::Eklendi, Sonuc::Birlesti, Sonuc::Reddedildi, Sonuc::Eklenmedi, Sonuc::Bilinmiyor}) {
        if (sonuclar.value(sonuc) > 0)
            metin += QStringLiteral(" %1: %2.").arg(sonucMetni(sonuc)).arg(sonuclar.value(sonuc));
    }
    ozet->setText(metin);
    SepeteEkle->setEnabled(bekleyen > 0);
}

// Offers a checkable menu of the line's candidates. It ignores rows out of range, lines with fewer
// than two candidates, and calls made while a search or send is running.
void Thizlisiparis::secimIste(int satir)
{
    if (satir < 0 || satir >= m_satirlar.size() || m_satirlar[satir].adaylar.size() < 2 || m_calisiyor)
        return;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("adaylar"));
    // The menu deletes itself on close, so a new one per click does not accumulate.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QVector<Aday>& adaylar = m_satirlar[satir].adaylar;
    for (int i = 0; i < adaylar.size(); ++i) {
        QAction* eylem =
            menu->addAction(QStringLiteral("%1 - %2 (%3)").arg(adaylar[i].barkod, adaylar[i].adi, adaylar[i].marka));
        eylem->setCheckable(true);
        eylem->setChecked(i == m_satirlar[satir].secilen);
        connect(eylem, &QAction::triggered, this, [this, satir, i] {
            guarded([&] {
                // A line already in the basket keeps its item.
                Satir& s = m_satirlar[satir];
                if (s.sonuc == Sonuc::Eklendi || s.sonuc == Sonuc::Birlesti || s.sonuc == Sonuc::Bilinmiyor)
                    return;
                s.secilen = i;
                // A new choice sets a refused or unsent line back to Yok, so it waits to be sent
                // again.
                s.sonuc = Sonuc::Yok;
                satiriGoster(satir);
                ozetiGoster();
            });
        });
    }
    menu->popup(QCursor::pos());
}

// Reads the customer's basket into a map from stock number to basket line. With mesaj set, the
// call runs as Denetle and a RemoteError is rethrown. Otherwise it runs as SessizDenetle, and a
// RemoteError gives false.
bool Thizlisiparis::sepetiOku(QHash<int, Sepetteki>& sepettekiler, bool mesaj)
{
    const auto klon = m_ortam.bagc.clone();
    try {
        return uzakCagri(
            *klon,
            [&](TServerMethods1Client& proxy) {
                const velmora::Table* t = proxy.SepetVer2(m_ortam.sbilgi.CARINO());
                auto sutun = [&](const char* alan) { return t->columnIndex(QLatin1String(alan)); };
                for (const auto& satir : t->rows) {
                    auto deger = [&](const char* alan) { return sutun(alan) < 0 ? QVariant() : satir[sutun(alan)]; };
                    Sepetteki s;
                    s.sirano = deger("SIRANO").toInt();
                    s.miktar = deger("MIKTAR").toDouble();
                    s.barkod = deger("BARKOD").toString();
                    s.stokadi = deger("STOKADI").toString();
                    s.kdv = deger("KDV").toDouble();
                    s.birimFiyat = deger("BIRIMFIYAT").toDouble();
                    s.ind1 = deger("INDIRIMORANI1").toDouble();
                    s.ind2 = deger("INDIRIMORANI2").toDouble();
                    s.ind3 = deger("INDIRIMORANI3").toDouble();
                    s.ind4 = deger("INDIRIMORANI4").toDouble();
                    // If two basket lines share a stock number, insert keeps the last one read.
                    sepettekiler.insert(deger("STOKNO").toInt(), s);
                }
            },
            mesaj ? Acilis::Denetle : Acilis::SessizDenetle);
    } catch (const velmora::RemoteError&) {
        if (mesaj)
            throw;
        return false;
    }
}

void Thizlisiparis::SepeteEkleClick()
{
    if (m_calisiyor)
        return;
    // The lines still to go, one group per item: a list that names an item twice adds both.
    struct Grup {
        // Each group gathers the preview lines that chose the same stock number, with their
        // quantities summed.
        int stokno = 0;
        int miktar = 0;
        QVector<int> satirlar;
    };
    QVector<Grup> gruplar;
    for (int i = 0; i < m_satirlar.size(); ++i) {
        const Satir& s = m_satirlar[i];
        // Lines with nothing to send are skipped, and so are lines already in the basket or
        // refused.
        if (!s.gonderilir() || !bekliyor(s.sonuc))
            continue;
        auto g =
            std::find_if(gruplar.begin(), gruplar.end(), [&](const Grup& x) { return x.stokno == s.aday()->stokno; });
        if (g == gruplar.end()) {
            gruplar.append({s.aday()->stokno, 0, {}});
            g = gruplar.end() - 1;
        }
        g->miktar += s.miktar();
        g->satirlar.append(i);
    }
    if (gruplar.isEmpty())
        return;
    // The basket is read first, with errors shown. If it cannot be read, nothing is sent.
    QHash<int, Sepetteki> sepettekiler;
    if (!sepetiOku(sepettekiler, true))
        return;

    // Both buttons stay off until the guard below has run.
    m_calisiyor = true;
    SepeteEkle->setEnabled(false);
    Onizle->setEnabled(false);
    // Also when a call ends in an error: the window takes the next run, the report shows this one.
    const auto bitti = qScopeGuard([this] {
        m_calisiyor = false;
        Onizle->setEnabled(true);
        ozetiGoster();
    });
    ilerleme->setRange(0, static_cast<int>(gruplar.size()));
    ilerleme->setValue(0);
    auto sonucuYaz = [&](const Grup& g, Sonuc sonuc) {
        for (int i : g.satirlar) {
            m_satirlar[i].sonuc = sonuc;
            satiriGoster(i);
        }
    };
    // The quantity the item's basket line has once the group is in.
    auto hedef = [&](const Grup& g) {
        // E.g. the basket held 5 before the first send, an earlier send added 10, and this group
        // is 4: the target is 19.
        return m_oncekiMiktar.value(g.stokno) + m_eklenenMiktar.value(g.stokno) + g.miktar;
    };
    // Recording the added amount makes later sends of the same preview aim above it.
    auto girdi = [&](const Grup& g, bool birlesti) {
        m_eklenenMiktar[g.stokno] += g.miktar;
        sonucuYaz(g, birlesti ? Sonuc::Birlesti : Sonuc::Eklendi);
    };
    bool koptu = false;
    qsizetype sira = 0;
    for (; sira < gruplar.size(); ++sira) {
        const Grup& g = gruplar[sira];
        const auto sepette = sepettekiler.constFind(g.stokno);
        // The first basket quantity seen for a stock number is kept until the next preview, so
        // later sends measure against it and not against the basket after their own additions.
        if (!m_oncekiMiktar.contains(g.stokno))
            m_oncekiMiktar.insert(g.stokno, sepette == sepettekiler.cend() ? 0.0 : sepette->miktar);
        // A group whose target is already in the basket costs no call. It is counted as merged
        // when the target exceeds the group alone.
        if (sepette != sepettekiler.cend() && sepette->miktar == hedef(g)) {
            // An earlier run put it there and lost the answer.
            girdi(g, hedef(g) > g.miktar);
        } else {
            std::optional<int> cevap;
            try {
                // The send uses the session's own connection, not a clone.
                cevap = uzakCagri(m_ortam.bagc, [&](TServerMethods1Client& proxy) {
                    const Aday& a = *m_satirlar[g.satirlar.first()].aday();
                    // An item already in the basket is updated to the full target with the basket
                    // line's own data. Otherwise it is added with the group's quantity and the
                    // candidate's data.
                    if (sepette != sepettekiler.cend())
                        return proxy.SepetGuncelle2(
                            kopyasi(m_ortam.sbilgi), m_ortam.sbilgi.CARINO(), 0, sepette->barkod, sepette->stokadi,
                            hedef(g), static_cast<double>(int(sepette->kdv)), sepette->birimFiyat, sepette->ind1,
                            m_ortam.sbilgi.Sirano(), sepette->sirano, sepette->ind2, sepette->ind3, sepette->ind4);
                    return proxy.SepetEkle2(kopyasi(m_ortam.sbilgi), m_ortam.sbilgi.CARINO(), a.stokno, a.barkod, a.adi,
                                            g.miktar, static_cast<double>(int(a.kdv)), a.fiyat, a.ind1,
                                            m_ortam.sbilgi.Sirano(), a.k, a.ind2, a.ind3, a.ind4);
                });
            } catch (const velmora::RemoteError& hata) {
                // Only a transport failure counts as a lost answer. The group becomes Bilinmiyor,
                // the loop stops, and sira moves past it so it is not marked Eklenmedi below.
                // Other remote errors propagate, and the guard still resets the window.
                if (hata.kind() != velmora::RemoteError::Kind::Transport)
                    throw;
                sonucuYaz(g, Sonuc::Bilinmiyor);
                koptu = true;
                ++sira;
                break;
            }
            // With no answer from uzakCagri the run stops, and this group and the rest are marked
            // Eklenmedi.
            if (!cevap)
                break;
            // Only the answer 1 counts as accepted; any other value marks the group refused.
            if (*cevap == 1)
                girdi(g, sepette != sepettekiler.cend());
            else
                sonucuYaz(g, Sonuc::Reddedildi);
        }
        // The bar counts groups done, e.g. 3 of 8 after the third group.
        ilerleme->setValue(static_cast<int>(sira) + 1);
        ciz();
    }
    // A send is partial if it stopped before the last group or lost its connection.
    const bool yarimKaldi = sira < gruplar.size() || koptu;
    for (; sira < gruplar.size(); ++sira)
        sonucuYaz(gruplar[sira], Sonuc::Eklenmedi);
    if (koptu) {
        // What the basket holds decides the lines whose answer was lost.
        QHash<int, Sepetteki> simdi;
        // The basket is read silently. If that fails, the Bilinmiyor groups stay so, and the next
        // send checks them against the basket.
        if (sepetiOku(simdi, false)) {
            for (const Grup& g : std::as_const(gruplar)) {
                if (m_satirlar[g.satirlar.first()].sonuc != Sonuc::Bilinmiyor)
                    continue;
                const auto sepette = simdi.constFind(g.stokno);
                // A basket quantity equal to the target means the lost call went through.
                if (sepette != simdi.cend() && sepette->miktar == hedef(g))
                    girdi(g, hedef(g) > g.miktar);
                else
                    sonucuYaz(g, Sonuc::Eklenmedi);
            }
        }
    }
    // The basket tab is refreshed only after a complete send, and only when m_ortam.sepet is set.
    if (!yarimKaldi && m_ortam.sepet)
        m_ortam.sepet->SepetiYenile();
}
