/*
 * A dialog for choosing a customer account: status buttons and a search field on top fill one data
 * set, CARILER, from server calls, a grid shows it, and a details panel follows the focused row.
 * Every fill goes through listeyiDoldur, which loads CARILER, fits the columns and refreshes the
 * details. Choosing a row by button, Enter or double click writes number, code and name into the
 * session record passed in, then accepts. A context menu asks the server for reports over one or
 * two dates, saves them to the documents folder and opens them. The dialog holds references to the
 * connection and session record, so both must outlive it.
 */
#include "seccariu.h"

#include "grid_helpers/veri_yardimcilari.h"
#include "history/bakiyesiparisleru.h"
#include "platform/server_connection.h"
#include "platform/system_hooks.h"
#include "platform/tasks.h"
#include "platform/ui/grid_view.h"
#include "rules/day_number.h"
#include "rules/number_format.h"
#include "session/baglantiu.h"
#include "session/uzak_cagri.h"
#include "tarihsecu.h"

#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using velmora::CellKind;
using velmora::guarded;
using velmora::MessageButton;

namespace {

// The column table and the CARIKOD summary both name columns through this view name, so the two
// must agree.
const char kGorunum[] = "cxGrid1DBTableView1";

// clang-format off
QVector<velmora::GridColumn> cariSutunlari()
{
    // Most columns start hidden; the visible ones are code, name, seller, balance, state, basket
    // and the five counts from ALINDI to PARCALIHAZIRLANDI.
    return velmora::columnTable(
        kGorunum,
        {
            {.fieldName = "CARINO", .caption = "Cari No", .visible = false},
            {.fieldName = "CARIKOD", .caption = "Cari Kod"},
            {.fieldName = "CARIADI", .caption = "Cari Adı"},
            {.fieldName = "SATICISI", .caption = "Satıcısı"},
            {.fieldName = "TLBAKIYE", .caption = "TL Bakiye", .kind = CellKind::Number},
            {.fieldName = "DURUM", .caption = "Durum"},
            {.fieldName = "OZELKOD", .caption = "Özel Kod", .visible = false},
            {.fieldName = "KOD1", .caption = "Kod 1", .visible = false},
            {.fieldName = "KOD2", .caption = "Kod 2", .visible = false},
            {.fieldName = "KOD3", .caption = "Kod 3", .visible = false},
            {.fieldName = "KOD4", .caption = "Kod 4", .visible = false},
            {.fieldName = "KOD5", .caption = "Kod 5", .visible = false},
            {.fieldName = "TEL1", .caption = "Telefon 1", .visible = false},
            {.fieldName = "TEL2", .caption = "Telefon 2", .visible = false},
            {.fieldName = "ILCE", .caption = "İlçe", .visible = false},
            {.fieldName = "IL", .caption = "İl", .visible = false},
            {.fieldName = "GSM", .caption = "Gsm", .visible = false},
            {.fieldName = "SEPET", .caption = "Sepet", .kind = CellKind::Number, .format = "0"},
            {.fieldName = "YETKILI", .caption = "Yetkili", .visible = false},
            {.fieldName = "INDIRIM", .caption = "İndirim %", .visible = false, .kind = CellKind::Number},
            {.fieldName = "VADE", .caption = "Vade", .visible = false, .kind = CellKind::Number, .format = "0"},
            {.fieldName = "VADEKONTROLGUN", .caption = "Vade Kontrol Gün", .visible = false, .kind = CellKind::Number, .format = "0"},
            {.fieldName = "VADEKONTROLAY", .caption = "Vade Kontrol Ay", .visible = false, .kind = CellKind::Number, .format = "0"},
            {.fieldName = "VERGIDAIRESI", .caption = "Vergi Dairesi", .visible = false},
            {.fieldName = "VERGINO", .caption = "Vergi No", .visible = false},
            {.fieldName = "ADRES1", .caption = "Adres 1", .visible = false},
            {.fieldName = "ADRES2", .caption = "Adres 2", .visible = false},
            {.fieldName = "ANAGRUP", .caption = "Ana Grup", .visible = false},
            {.fieldName = "ALTGRUP", .caption = "Alt Grup", .visible = false},
            {.fieldName = "FAX1", .caption = "Fax 1", .visible = false},
            {.fieldName = "FAX2", .caption = "Fax 2", .visible = false},
            {.fieldName = "EMAIL", .caption = "E-mail", .visible = false},
            {.fieldName = "ALINDI", .caption = "Alındı", .kind = CellKind::Number, .format = "0"},
            {.fieldName = "ONAYLANDI", .caption = "Onaylandı", .kind = CellKind::Number, .format = "0"},
            {.fieldName = "GORULDU", .caption = "Görüldü", .kind = CellKind::Number, .format = "0"},
            {.fieldName = "HAZIRLANDI", .caption = "Hazırlandı", .kind = CellKind::Number, .format = "0"},
            {.fieldName = "PARCALIHAZIRLANDI", .caption = "Parçalı Hazırlandı", .kind = CellKind::Number, .format = "0"},
            {.fieldName = "SEVKEDILDI", .caption = "Sevk Edildi", .visible = false, .kind = CellKind::Number, .format = "0"},
        });
}
// clang-format on

// The buttons of the status board after the list-all button: list code, name, hint, colour of
// the picture and its mark.
struct DurumTusu {
    // The code passed to CariSepetVer; 1 also sends focus back to the search field.
    int kod;
    const char* ad;
    const char* ipucu;
    QColor renk;
    const char* isaret;
};
// The order must match the alanlar array in durumPaneliniKur, which assigns the seven buttons to
// members by index.
const DurumTusu kDurumTuslari[] = {
    {1, "sepettus", "Sipariş sepetinde \r\nstok olan carileri listeler.", QColor(196, 120, 24), "S"},
    {2, "alinditus", "Yeni Alınan \r\nSiparişleri Listeler", QColor(40, 110, 190), "A"},
    {3, "onaylanditus", "Onaylanan Siparişler", QColor(46, 140, 70), "O"},
    {4, "goruldutus", "Görülen Siparişler", QColor(110, 80, 170), "G"},
    {5, "parcalihazirlandi", "Eksik Hazırlanan siparişler", QColor(200, 150, 20), "E"},
    {6, "hazirlanditus", "Hazırlanan Siparişler", QColor(20, 140, 150), "H"},
    {7, "sevktus", "Sevk Edilen Siparişler", QColor(90, 90, 90), "K"},
};

// A round picture with a letter, drawn for the board's buttons.
QPixmap tusResmi(const QColor& renk, const QString& isaret)
{
    // A transparent 36×36 picture with a circle inset by one pixel and the mark centred in white
    // bold Tahoma of 18 pixels.
    QPixmap resim(36, 36);
    resim.fill(Qt::transparent);
    QPainter p(&resim);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(renk);
    p.drawEllipse(QRectF(1, 1, 34, 34));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(18);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, 36, 36), Qt::AlignCenter, isaret);
    return resim;
}

// A fixed 155×60 button owned by sahip, so Qt deletes it with its parent; its large bold red font
// is for the numbers set on it later.
QToolButton* panoTusu(QWidget* sahip, const char* ad, const QString& ipucu, const QPixmap& resim)
{
    auto* tus = new QToolButton(sahip);
    tus->setObjectName(QLatin1String(ad));
    tus->setFixedSize(155, 60);
    tus->setToolTip(ipucu);
    tus->setIcon(QIcon(resim));
    tus->setIconSize(QSize(36, 36));
    tus->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(27);
    f.setBold(true);
    tus->setFont(f);
    tus->setStyleSheet(QStringLiteral("QToolButton { color: rgb(200, 0, 0); background: white;"
                                      " border: 1px solid rgb(184, 194, 204); border-radius: 4px; }"
                                      " QToolButton:hover { background: rgb(238, 243, 248); }"
                                      " QToolButton:pressed { background: rgb(220, 228, 238); }"));
    return tus;
}

QString metni(const QVariant& deger)
{
    // A null value becomes an empty string rather than going through toString.
    return deger.isNull() ? QString() : deger.toString();
}

// The details panel, top to bottom: caption, value label, fields shown in it (joined by "/"),
// and a rule after the row.
struct AyrintiSatiri {
    const char* baslik;
    // objectName of the value label; cxGrid1DBTableView1FocusedRecordChanged finds the label by
    // it, so each name must be unique in the group box.
    const char* ad;
    const char* alan1;
    // A second field, or nullptr when the label shows only one.
    const char* alan2;
    bool cizgi;
};
// An empty caption leaves the caption column blank, so the value reads as a continuation of the
// row above, as for the second address line.
const AyrintiSatiri kAyrintilar[] = {
    {"CariKod:", "carikod", "CARIKOD", nullptr, false},
    {"Cari Adı:", "cariadi", "CARIADI", nullptr, false},
    {"Yetkili:", "yetkili", "YETKILI", nullptr, true},
    {"Özel Kod:", "ozelkod", "OZELKOD", nullptr, false},
    {"Ana Grup:", "anagrup", "ANAGRUP", nullptr, false},
    {"Alt Grup:", "altgrup", "ALTGRUP", nullptr, true},
    {"Adres:", "adres1", "ADRES1", nullptr, false},
    {"", "adres2", "ADRES2", nullptr, false},
    {"", "ilce", "ILCE", "IL", false},
    {"Vergi D.:", "vergi", "VERGIDAIRESI", "VERGINO", false},
    {"Telefon:", "telefon1", "TEL1", nullptr, false},
    {"", "telefon2", "TEL2", nullptr, false},
    {"Fax:", "fax1", "FAX1", nullptr, false},
    {"", "fax2", "FAX2", nullptr, false},
    {"Gsm:", "gsm", "GSM", nullptr, false},
    {"E-mail:", "email", "EMAIL", nullptr, true},
    {"İndirim %:", "indirim", "INDIRIM", nullptr, false},
    {"Vade (Gün):", "vade", "VADE", nullptr, true},
};

} // namespace

// CariSec writes the chosen customer back into bilgi; cxGrid1 must exist before popupMenuyuKur,
// and durumPaneliniKur creates NEdit1 before the final setFocus.
Tseccari::Tseccari(QWidget* owner, velmora::ServerConnection& baglanti, TSonucBilgisi& bilgi)
    : QDialog(owner)
    , bag(baglanti)
    , bilgim(bilgi)
{
    setObjectName(QStringLiteral("seccari"));
    setWindowTitle(QStringLiteral("Cari Seçimi"));
    setFont(QFont(QStringLiteral("Tahoma")));
    CARILER.setObjectName(QStringLiteral("CARILER"));

    cxGrid1 = new velmora::GridView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setColumns(cariSutunlari());
    cxGrid1->setFooterVisible(true);
    cxGrid1->setFilterButtonsVisible(false);
    cxGrid1->setIncrementalSearchEnabled(true);
    cxGrid1->setSummary(velmora::columnName(kGorunum, "CARIKOD"), velmora::SummaryKind::Count);
    cxGrid1->setDataSet(&CARILER);
    // Through this filter, Enter on the table picks the focused row; see eventFilter.
    cxGrid1->tableView()->installEventFilter(this);
    connect(cxGrid1, &velmora::GridView::focusedRowChanged, this,
            [this](int satir) { guarded([&] { cxGrid1DBTableView1FocusedRecordChanged(satir); }); });
    connect(cxGrid1, &velmora::GridView::doubleClicked, this, [this] { guarded([this] { CariSec(); }); });
    // Must follow the creation of cxGrid1, since the menu connects to the grid's context menu
    // signal.
    popupMenuyuKur();

    GroupBox1 = ayrintiPaneliniKur();
    // Hidden until a row is focused; cxGrid1DBTableView1FocusedRecordChanged shows it.
    GroupBox1->hide();
    auto* ayirici = new QSplitter(Qt::Horizontal, this);
    ayirici->setObjectName(QStringLiteral("Splitter1"));
    ayirici->addWidget(cxGrid1);
    ayirici->addWidget(GroupBox1);
    ayirici->setStretchFactor(0, 1);
    ayirici->setStretchFactor(1, 0);

    Button1 = new QPushButton(QStringLiteral("Seç"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // With autoDefault off neither button becomes the dialog's default, so Enter is left to
    // eventFilter.
    Button1->setAutoDefault(false);
    Button2 = new QPushButton(QStringLiteral("Vazgeç"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, [this] { guarded([this] { CariSec(); }); });
    // "Vazgeç" leaves the program, wherever the window was opened from.
    connect(Button2, &QPushButton::clicked, this, [this] {
        // endProcess runs before reject, so reject is reached only if endProcess returns.
        velmora::systemHooks().endProcess(0);
        reject();
    });
    auto* dugmeler = new QHBoxLayout;
    dugmeler->addWidget(Button1);
    dugmeler->addStretch();
    dugmeler->addWidget(Button2);

    auto* duzen = new QVBoxLayout(this);
    duzen->addWidget(durumPaneliniKur());
    duzen->addWidget(ayirici, 1);
    duzen->addLayout(dugmeler);
    NEdit1->setFocus();
}

Tseccari::~Tseccari() = default;

QWidget* Tseccari::durumPaneliniKur()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto* dikey = new QVBoxLayout(panel);
    auto* tuslar = new QHBoxLayout;
    sBitBtn2 = panoTusu(panel, "sBitBtn2", QStringLiteral("Tüm Carileri Listeler"),
                        tusResmi(QColor(22, 52, 88), QStringLiteral("T")));
    connect(sBitBtn2, &QToolButton::clicked, this, [this] { guarded([this] { sBitBtn2Click(); }); });
    tuslar->addWidget(sBitBtn2);
    // Pointers to the button members in the order of kDurumTuslari, so entry i fills member i.
    QToolButton** alanlar[] = {&sepettus,          &alinditus,     &onaylanditus, &goruldutus,
                               &parcalihazirlandi, &hazirlanditus, &sevktus};
    for (int i = 0; i < 7; ++i) {
        const DurumTusu& t = kDurumTuslari[i];
        QToolButton* tus = panoTusu(panel, t.ad, QString::fromUtf8(t.ipucu), tusResmi(t.renk, QLatin1String(t.isaret)));
        *alanlar[i] = tus;
        const int kod = t.kod;
        connect(tus, &QToolButton::clicked, this, [this, kod] {
            guarded([&] {
                DurumListele(kod);
                // The basket list is where the representative goes on searching.
                if (kod == 1) {
                    NEdit1->selectAll();
                    NEdit1->setFocus();
                }
            });
        });
        tuslar->addWidget(tus);
    }
    // Only this button gets a starting text here; the others stay without text until TusSonuclari
    // or SepetSayisiYaz sets them.
    goruldutus->setText(QStringLiteral("0"));
    tuslar->addStretch();
    dikey->addLayout(tuslar);

    auto* arama = new QHBoxLayout;
    auto* buyutec = new QLabel(panel);
    buyutec->setObjectName(QStringLiteral("Image1"));
    buyutec->setPixmap(tusResmi(QColor(120, 120, 120), QStringLiteral("?")));
    arama->addWidget(buyutec);
    NEdit1 = new QLineEdit(panel);
    NEdit1->setObjectName(QStringLiteral("NEdit1"));
    NEdit1->setFixedWidth(620);
    QFont aramaYazisi(QStringLiteral("Tahoma"));
    aramaYazisi.setPixelSize(20);
    NEdit1->setFont(aramaYazisi);
    NEdit1->setPlaceholderText(QStringLiteral("Cari kodu, adı, ili, ilçesi veya özel kodu; Enter ile ara"));
    // Typed letters become capitals the Turkish way (i to İ).
    connect(NEdit1, &QLineEdit::textEdited, this, [this](const QString& metin) {
        // The Turkish locale maps i to İ and ı to I; the cursor position is saved and restored
        // because setText moves it to the end.
        const QString buyuk = QLocale(QLocale::Turkish, QLocale::Turkey).toUpper(metin);
        if (buyuk == metin)
            return;
        const int imlec = NEdit1->cursorPosition();
        NEdit1->setText(buyuk);
        NEdit1->setCursorPosition(imlec);
    });
    // Through this filter, Enter in the field searches and Down moves into the list.
    NEdit1->installEventFilter(this);
    arama->addWidget(NEdit1);
    arama->addStretch();
    dikey->addLayout(arama);
    return panel;
}

QGroupBox* Tseccari::ayrintiPaneliniKur()
{
    auto* grup = new QGroupBox(QStringLiteral("Cari Bilgileri"), this);
    grup->setObjectName(QStringLiteral("GroupBox1"));
    grup->setFixedWidth(380);
    auto* duzen = new QGridLayout(grup);
    duzen->setColumnStretch(1, 1);
    int sira = 0;
    // Adds a value label on the next grid row, with the caption in column 0 only when it is not
    // empty; sira advances after each label and rule, so rows follow kAyrintilar's order.
    auto degerEtiketi = [&](const char* baslik, const char* ad) {
        if (*baslik)
            duzen->addWidget(new QLabel(QString::fromUtf8(baslik), grup), sira, 0, Qt::AlignRight | Qt::AlignTop);
        auto* deger = new QLabel(grup);
        deger->setObjectName(QLatin1String(ad));
        deger->setWordWrap(true);
        deger->setTextInteractionFlags(Qt::TextSelectableByMouse);
        duzen->addWidget(deger, sira++, 1);
        return deger;
    };
    auto cizgi = [&] {
        auto* c = new QFrame(grup);
        c->setFrameShape(QFrame::HLine);
        c->setFrameShadow(QFrame::Sunken);
        duzen->addWidget(c, sira++, 0, 1, 2);
    };
    for (const AyrintiSatiri& s : kAyrintilar) {
        degerEtiketi(s.baslik, s.ad);
        if (s.cizgi)
            cizgi();
    }
    // The balance label comes after the table rows and is kept on one line, right aligned.
    QLabel* bakiye = degerEtiketi("Bakiye:", "bakiye");
    bakiye->setWordWrap(false);
    bakiye->setMinimumWidth(100);
    bakiye->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Stretch on the row after the last keeps the labels packed at the top.
    duzen->setRowStretch(sira, 1);
    return grup;
}

void Tseccari::popupMenuyuKur()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // Each action calls the given member function through a pointer to member, wrapped in guarded.
    auto oge = [this](const char* ad, const char* baslik, void (Tseccari::*islem)()) {
        QAction* a = PopupMenu1->addAction(QString::fromUtf8(baslik));
        a->setObjectName(QLatin1String(ad));
        connect(a, &QAction::triggered, this, [this, islem] { guarded([this, islem] { (this->*islem)(); }); });
        return a;
    };
    oge("C1", "Cari Özeti Göster", &Tseccari::C1Click);
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N1"));
    oge("B1", "Bakiyelerini Göster", &Tseccari::B1Click);
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N2"));
    oge("CariAlSatTablosuSatcl1", "Cari Alış Satış Tablosu (Satıcılı)", &Tseccari::CariAlSatTablosuSatcl1Click);
    oge("CariTopluAlacakVadeleri1", "Cari Toplu Alacak Vadeleri", &Tseccari::CariTopluAlacakVadeleri1Click);
    // The row index the signal sends is ignored; the reports use the grid's focused row.
    connect(cxGrid1, &velmora::GridView::contextMenuRequested, this,
            [this](int, const QPoint& yer) { PopupMenu1->popup(yer); });
}

void Tseccari::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, as on restoring a minimised window, so
    // the size is set again only on the dialog's own show.
    if (!event->spontaneous())
        FormShow();
}

// A margin of 50 pixels around the window on the screen's work area.
void Tseccari::FormShow()
{
    // With no screen the size is left as it is; on a 1920×1040 work area at 0,0 the window becomes
    // 1820×940 at 50,50.
    const QScreen* ekran = screen();
    if (!ekran)
        return;
    const QRect alan = ekran->availableGeometry();
    setGeometry(alan.left() + 50, alan.top() + 50, alan.width() - 100, alan.height() - 100);
    NEdit1->setFocus();
}

bool Tseccari::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses are looked at; true consumes the key, anything else goes on to QDialog.
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int tus = static_cast<QKeyEvent*>(event)->key();
    const bool enter = tus == Qt::Key_Return || tus == Qt::Key_Enter;
    if (watched == NEdit1) {
        if (enter) {
            guarded([this] { CariListele(); });
            // The text is selected after the search, so typing replaces it for the next one.
            NEdit1->selectAll();
            NEdit1->setFocus();
            return true;
        }
        // Down arrow goes on in the list, as the keyboard user expects.
        if (tus == Qt::Key_Down && cxGrid1->rowCount() > 0) {
            cxGrid1->tableView()->setFocus();
            return true;
        }
    } else if (watched == cxGrid1->tableView() && enter) {
        guarded([this] { CariSec(); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Loads CARILER from the table the given call returns, between disableControls and enableControls,
// with decimal formats set by OndalikBicimle before the grid is enabled again; then fits the
// columns and focuses the first row.
void Tseccari::listeyiDoldur(const std::function<velmora::Table*(TServerMethods1Client&)>& cagri)
{
    uzakCagri(
        bag,
        [&](TServerMethods1Client& proxy) {
            velmora::Table* sonuc = cagri(proxy);
            CARILER.disableControls();
            CARILER.loadFromTable(*sonuc);
            OndalikBicimle(CARILER);
            CARILER.enableControls();
        },
        Acilis::Dogrudan);
    cxGrid1->bestFitAll();
    // The first row may have been the focused one before: the details are filled either way.
    if (cxGrid1->rowCount() > 0)
        cxGrid1->setFocusedRow(cxGrid1->dataRow(0));
    // -1 for an empty list hides the details panel.
    cxGrid1DBTableView1FocusedRecordChanged(cxGrid1->rowCount() > 0 ? cxGrid1->focusedRow() : -1);
}

void Tseccari::CariListele()
{
    const QString aranan = NEdit1->text();
    // The call runs inside listeyiDoldur, so capturing aranan by reference is enough.
    listeyiDoldur([&](TServerMethods1Client& proxy) { return proxy.CariAra(kopyasi(bilgim), aranan); });
}

void Tseccari::sBitBtn2Click()
{
    // Clearing the field first makes CariListele search with empty text, which the button's
    // tooltip describes as listing every customer.
    NEdit1->clear();
    CariListele();
    NEdit1->selectAll();
    NEdit1->setFocus();
}

void Tseccari::DurumListele(int kod)
{
    listeyiDoldur([&](TServerMethods1Client& proxy) { return proxy.CariSepetVer(kopyasi(bilgim), kod); });
}

void Tseccari::SepetSayisiYaz()
{
    const auto sayi = uzakCagri(
        bag, [&](TServerMethods1Client& proxy) { return proxy.SepetSayisi(kopyasi(bilgim)); }, Acilis::Dogrudan);
    // When uzakCagri returns no value, 0 is shown.
    sepettus->setText(sepetSayisiMetni(sayi.value_or(0)));
}

void Tseccari::TusSonuclari()
{
    TTusSonuclari sonuclar;
    bool geldi = false;
    uzakCagri(
        bag,
        [&](TServerMethods1Client& proxy) {
            // The answer is copied out inside the call, and geldi records that a non-null answer
            // came.
            if (const TTusSonuclari* cevap = proxy.TusSonuclariVer(kopyasi(bilgim))) {
                sonuclar.Kopyala(*cevap);
                geldi = true;
            }
        },
        Acilis::Dogrudan);
    // Without an answer the buttons keep what they show.
    if (!geldi)
        return;
    alinditus->setText(QString::number(sonuclar.Alindi()));
    onaylanditus->setText(QString::number(sonuclar.Onaylandi()));
    goruldutus->setText(QString::number(sonuclar.Goruldu()));
    parcalihazirlandi->setText(QString::number(sonuclar.ParcaliHazirlandi()));
    hazirlanditus->setText(QString::number(sonuclar.Hazirlandi()));
    sevktus->setText(QString::number(sonuclar.SevkEdildi()));
}

int Tseccari::odakliSatir() const
{
    return cxGrid1->focusedRow();
}

// Returns a null QVariant when no row is focused or the field is not in CARILER; metni turns that
// into an empty string.
QVariant Tseccari::odakliDeger(const char* alan) const
{
    const int satir = odakliSatir();
    const int sutun = CARILER.fieldIndex(QLatin1String(alan));
    if (satir < 0 || sutun < 0)
        return {};
    return CARILER.value(satir, sutun);
}

void Tseccari::cxGrid1DBTableView1FocusedRecordChanged(int satir)
{
    if (satir < 0 || cxGrid1->rowCount() == 0) {
        GroupBox1->hide();
        return;
    }
    for (const AyrintiSatiri& s : kAyrintilar) {
        // Two fields are joined with a slash, e.g. ILCE and IL as "Çankaya/Ankara".
        QString metin = metni(odakliDeger(s.alan1));
        if (s.alan2)
            metin += QLatin1Char('/') + metni(odakliDeger(s.alan2));
        GroupBox1->findChild<QLabel*>(QLatin1String(s.ad))->setText(metin);
    }
    const QVariant bakiye = odakliDeger("TLBAKIYE");
    // The balance line is the amount in kAmountFormat, a space and the DURUM text.
    GroupBox1->findChild<QLabel*>(QStringLiteral("bakiye"))
        ->setText(velmora::formatNumber(bakiye.toDouble(), QString::fromLatin1(velmora::kAmountFormat)) +
                  QLatin1Char(' ') + metni(odakliDeger("DURUM")));
    GroupBox1->show();
}

// The customer number, code and name go into the session record together, or nothing does.
void Tseccari::CariSec()
{
    if (odakliSatir() < 0)
        return;
    // secilenCari decides from the three raw values whether there is a customer to take; when it
    // gives none, bilgim and the dialog stay as they are.
    const auto cari = secilenCari(odakliDeger("CARINO"), odakliDeger("CARIKOD"), odakliDeger("CARIADI"));
    if (!cari)
        return;
    bilgim.FCARINO = cari->carino;
    bilgim.Fcarikod = cari->carikod;
    bilgim.FCariAdi = cari->cariadi;
    accept();
}

void Tseccari::raporKomutu(RaporKomutu komut)
{
    std::optional<RaporSatiri> odakli;
    // With no focused row, raporIstegi gets no row and may decline the request.
    if (odakliSatir() >= 0)
        odakli = RaporSatiri{odakliDeger("CARINO"), odakliDeger("SATICISI")};
    const auto istek = raporIstegi(komut, odakli, bilgim.MusteriTipi(), bilgim.ADI());
    if (!istek)
        return;
    Ttarihsec tarihsec(this);
    // Reports that need only one date ask for one; then both ends of the range are tarih1.
    if (!istek->ikiTarih)
        tarihsec.tekTarih();
    if (tarihsec.exec() != QDialog::Accepted)
        return;
    const QDate tarih2 = istek->ikiTarih ? tarihsec.tarih2() : tarihsec.tarih1();
    RaporIndir(istek->raporno, istek->carino, tarihsec.tarih1(), tarih2, istek->saticiadi);
}

void Tseccari::C1Click()
{
    raporKomutu(RaporKomutu::CariOzeti);
}

void Tseccari::CariAlSatTablosuSatcl1Click()
{
    raporKomutu(RaporKomutu::CariAlisSatis);
}

void Tseccari::CariTopluAlacakVadeleri1Click()
{
    raporKomutu(RaporKomutu::TopluAlacakVadeleri);
}

void Tseccari::B1Click()
{
    // Without a focused row there is no customer number to show balances for.
    if (odakliSatir() < 0)
        return;
    Tbakiyesiparisler::CariBakiyeleri(this, bag, bilgim, odakliDeger("CARINO").toInt());
}

// Fetches the report and opens it. The file is replaced only by a complete report; whatever
// keeps it from arriving is shown.
void Tseccari::RaporIndir(qint32 raporno, qint32 carino, const QDate& tarih1, const QDate& tarih2,
                          const QString& saticiadi)
{
    auto hataGoster = [](const QString& metin) {
        MesajVer(metin, MessageKind::Error, MessageButton::OK, 0, MessageButton::OK);
    };
    const QString klasor = BelgelerKlasoru();
    // A missing documents folder, or one that cannot be created, stops before any server call.
    if (klasor.isEmpty() || !QDir().mkpath(klasor)) {
        hataGoster(QStringLiteral("Rapor kaydedilemedi: belgeler klasörü bulunamadı."));
        return;
    }
    const QString yol = QDir(klasor).filePath(raporDosyaAdi(raporno, carino));

    QByteArray rapor;
    qint64 boyut = 0;
    QString hata;
    // A server that cannot be reached goes to the error report; a failed transfer is shown below.
    uzakCagri(
        bag,
        [&](TServerMethods1Client& proxy) {
            try {
                // boyut receives the size the server announces, and the stream is read in 1 KiB
                // blocks until it ends or a read returns 0 or less.
                velmora::RemoteStream* akis =
                    proxy.RaporGetir(raporno, raporno, bilgim.Sirano(), carino, saticiadi, velmora::dayNumber(tarih1),
                                     velmora::dayNumber(tarih2), boyut);
                char blok[1024];
                qint64 okunan = 0;
                while (!akis->atEnd() && (okunan = akis->read(blok, sizeof blok)) > 0)
                    rapor.append(blok, static_cast<qsizetype>(okunan));
            } catch (const std::exception& e) {
                hata = QString::fromUtf8(e.what());
            }
        },
        Acilis::Dogrudan);
    // The checks go in order: transfer error, zero announced size, then a size mismatch, e.g. 3072
    // bytes read of 4096 gives "3072 / 4096 bayt".
    if (hata.isEmpty() && boyut == 0)
        hata = QStringLiteral("Sunucu boş bir rapor gönderdi.");
    else if (hata.isEmpty() && rapor.size() != boyut)
        hata = QStringLiteral("Rapor eksik geldi (%1 / %2 bayt).").arg(rapor.size()).arg(boyut);
    if (hata.isEmpty()) {
        // QSaveFile writes to a temporary file and replaces yol only on commit, so an existing
        // report stays if writing fails.
        QSaveFile dosya(yol);
        if (!dosya.open(QIODevice::WriteOnly) || dosya.write(rapor) != rapor.size() || !dosya.commit())
            hata = QStringLiteral("%1 yazılamadı: %2").arg(QDir::toNativeSeparators(yol), dosya.errorString());
    }
    if (!hata.isEmpty()) {
        hataGoster(QStringLiteral("Rapor alınamadı.\r\n") + hata);
        return;
    }
    // The report is saved even if opening it fails; only the path is shown then.
    if (!velmora::systemHooks().shellOpen(yol, QString()))
        hataGoster(QStringLiteral("Rapor açılamadı: ") + QDir::toNativeSeparators(yol));
}
