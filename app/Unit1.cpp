/*
 * Builds and runs the main window. The constructor lays out the header, search bar, tab control,
 * legend and news line, and creates one tab object per page, all sharing one SekmeOrtami. It then
 * runs the login before anything else. When a login leaves a non-blank Disip, the user type
 * decides which controls show, and a background task fills the header and then fetches the news,
 * banner and tab counts in that order. A tab change runs the previous tab's Hide and then the new
 * tab's Show, tracked through m_gosterilen. Closing first asks about a non-empty basket, then
 * confirms, sends a logout notice in the background and ends the process when that task completes.
 */
#include "Unit1.h"

#include "bakiyeler_sekmesi.h"
#include "cari_ekstre_sekmesi.h"
#include "desk/seccariu.h"
#include "dosyalar_sekmesi.h"
#include "duyurular_sekmesi.h"
#include "grid_helpers/durum_resimleri.h"
#include "history/tekrar_siparis_istegi.h"
#include "kisayollarU.h"
#include "onceki_siparisler_sekmesi.h"
#include "platform/system_hooks.h"
#include "platform/tasks.h"
#include "platform/ui/busy_indicator.h"
#include "platform/ui/gif_view.h"
#include "platform/ui/grid_view.h"
#include "platform/ui/marquee.h"
#include "sekme_resimleri.h"
#include "sepet_sekmesi.h"
#include "session/baglantiu.h"
#include "session/girisformu.h"
#include "session/kullanicikayitu.h"
#include "session/mailformu.h"
#include "session/program_ayarlari.h"
#include "session/uzak_cagri.h"
#include "stok_bilgi_sekmesi.h"
#include "stoklistesi_sekmesi.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using velmora::guarded;
using velmora::systemHooks;

namespace {

// Paints the header logo in code onto a 180x80 transparent pixmap: a rounded dark panel, two ring
// outlines on the right and two lines of white text on the left.
QPixmap logoResmi()
{
    QPixmap resim(180, 80);
    resim.fill(Qt::transparent);
    QPainter p(&resim);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(22, 52, 88));
    p.setPen(Qt::NoPen);
    // The panel starts 6 pixels down and is 68 high, which leaves 6 transparent pixels above and
    // below inside the 80-pixel height.
    p.drawRoundedRect(QRectF(0, 6, 180, 68), 10, 10);
    p.setPen(QPen(QColor(255, 255, 255, 90), 5));
    p.setBrush(Qt::NoBrush);
    // Both rings share one centre, with radii 18 and 6, and are drawn as 5-pixel translucent white
    // outlines with no fill.
    p.drawEllipse(QPointF(152, 40), 18, 18);
    p.drawEllipse(QPointF(152, 40), 6, 6);
    QFont f(QStringLiteral("DejaVu Sans"), 15, QFont::Bold);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(12, 10, 120, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("VELMORA"));
    // The same font is reused for the subtitle, dropped from 15 to 9 points and no longer bold.
    f.setPointSize(9);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRect(12, 44, 120, 22), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Otomotiv"));
    return resim;
}

// Caption label for the header grid, right-aligned so that it sits against its value in the next
// column.
QLabel* baslikEtiketi(const QString& metin, QWidget* parent)
{
    auto* etiket = new QLabel(metin, parent);
    etiket->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return etiket;
}

// Value labels start empty and are filled by AnaBilgiAl; the mouse can select their text.
QLabel* degerEtiketi(const char* ad, QWidget* parent)
{
    auto* etiket = new QLabel(parent);
    etiket->setObjectName(QLatin1String(ad));
    etiket->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return etiket;
}

} // namespace

// The layout has to exist before FormCreate, because the login and the user-type step write into
// SiteMenusu, musteritus, R1 and the tabs that pencereyiKur creates.
TForm1::TForm1()
{
    setObjectName(QStringLiteral("Form1"));
    pencereyiKur();
    FormCreate();
}

// Replaces the repeat-order target set in sekmeleriKur, whose callbacks capture this, with an
// empty one before the window goes away.
TForm1::~TForm1()
{
    tekrarSiparisHedefiKur({});
}

// Stacks the five bands with no margins or spacing. Only the tab control gets stretch factor 1, so
// it takes every extra pixel when the window grows while the fixed-height bands keep their size.
void TForm1::pencereyiKur()
{
    QFont yazi(QStringLiteral("Tahoma"));
    yazi.setPixelSize(13);
    yazi.setBold(true);
    setFont(yazi);
    resize(1350, 652);

    auto* merkez = new QWidget(this);
    auto* dikey = new QVBoxLayout(merkez);
    dikey->setContentsMargins(0, 0, 0, 0);
    dikey->setSpacing(0);
    dikey->addWidget(baslikPaneliniKur());
    dikey->addWidget(aramaCubugunuKur());
    sPageControl1 = new QTabWidget(merkez);
    sPageControl1->setObjectName(QStringLiteral("sPageControl1"));
    sPageControl1->setIconSize(QSize(32, 32));
    dikey->addWidget(sPageControl1, 1);
    dikey->addWidget(lejantPaneliniKur());
    dikey->addWidget(haberSatiriniKur());
    setCentralWidget(merkez);
    // Tabs are added before the shortcuts are made, because klavyeKisayollariniKur puts a tooltip
    // only on tabs that already exist.
    sekmeleriKur();
    klavyeKisayollariniKur();
    // The search box starts with keyboard focus, so typing right after start-up goes into the
    // search.
    araedit->setFocus();
}

void TForm1::klavyeKisayollariniKur()
{
    // Makes a window-wide shortcut. The action is added to the window itself, so its key works
    // whichever child has focus, and its handler runs through guarded like the window's other
    // handlers.
    auto eylem = [this](const char* ad, const QString& baslik, const QKeySequence& tus, std::function<void()> islem) {
        auto* a = new QAction(baslik, this);
        a->setObjectName(QLatin1String(ad));
        a->setShortcut(tus);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        connect(a, &QAction::triggered, this, [islem = std::move(islem)] { guarded(islem); });
        return a;
    };
    // Ctrl+F switches to the stock list and then returns focus to the search box, both through the
    // shared tab environment.
    eylem("AramayaGit1", QStringLiteral("Arama Kutusu"), QKeySequence(Qt::CTRL | Qt::Key_F), [this] {
        m_ortam->sekmeyeGec(sstoklistesi);
        m_ortam->aramaKutusunaDon();
    });
    // Ctrl+1 to Ctrl+9 map to tab indexes 0 to 8. For i = 2, for example, the action is named
    // SekmeyeGec3 and has the key Ctrl+3; Kisayollar1Click looks the actions up by these names.
    static const Qt::Key rakamlar[] = {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5,
                                       Qt::Key_6, Qt::Key_7, Qt::Key_8, Qt::Key_9};
    for (int i = 0; i < 9; ++i) {
        const QByteArray ad = "SekmeyeGec" + QByteArray::number(i + 1);
        QAction* a = eylem(ad.constData(), QStringLiteral("Sekme %1").arg(i + 1), QKeySequence(Qt::CTRL | rakamlar[i]),
                           [this, i] { sekmeyeKlavyeIleGec(i); });
        // Indexes past the last tab get no tooltip. With the nine tabs added in sekmeleriKur, each
        // of the nine keys gets one.
        if (i < sPageControl1->count())
            sPageControl1->setTabToolTip(i, a->shortcut().toString(QKeySequence::NativeText));
    }
    eylem("Kisayollar1", QStringLiteral("Kısayollar"), QKeySequence(Qt::Key_F1), [this] { Kisayollar1Click(); });
    // The tooltip shows Ctrl+F in the platform's native key notation.
    araedit->setToolTip(
        QStringLiteral("Arama Kutusu (%1)").arg(QKeySequence(Qt::CTRL | Qt::Key_F).toString(QKeySequence::NativeText)));
}

// Ignores indexes past the last tab and disabled tabs, so Ctrl+9 does nothing when there are fewer
// than nine tabs.
void TForm1::sekmeyeKlavyeIleGec(int sira)
{
    if (sira >= sPageControl1->count() || !sPageControl1->isTabEnabled(sira))
        return;
    // Changing the index emits currentChanged, which runs the Hide/Show pair in
    // sPageControl1Change.
    sPageControl1->setCurrentIndex(sira);
    // The tab's list takes the keys, as a click into it would.
    if (auto* grid = sPageControl1->widget(sira)->findChild<velmora::GridView*>())
        grid->setFocus();
}

// Updates the nine tab actions and then builds the shortcut list from this window's actions,
// showing it modally.
void TForm1::Kisayollar1Click()
{
    // Tab keys are named after the tabs as they are now.
    for (int i = 0; i < 9; ++i) {
        // Finds each action by the name given in klavyeKisayollariniKur, so the two spellings of
        // SekmeyeGec must stay in step.
        auto* a = findChild<QAction*>(QStringLiteral("SekmeyeGec%1").arg(i + 1));
        const bool var = i < sPageControl1->count();
        // Actions for indexes that have no tab are made invisible.
        a->setVisible(var);
        // The regular expression strips a leading number and equals sign from the caption: a tab
        // text "12=Sepet" becomes "Sekme: Sepet".
        if (var)
            a->setText(QStringLiteral("Sekme: %1")
                           .arg(sPageControl1->tabText(i).remove(QRegularExpression(QStringLiteral("^\\d+=")))));
    }
    Tkisayollar pencere(Tkisayollar::kisayollar(this, sPageControl1), this);
    pencere.exec();
}

// Fixed 100-pixel header holding the logo, a three-row caption/value grid that takes the stretch,
// the 409x100 banner and the menu button.
QWidget* TForm1::baslikPaneliniKur()
{
    auto* baslik = new QWidget(this);
    baslik->setObjectName(QStringLiteral("baslikpanel"));
    baslik->setFixedHeight(100);
    auto* baslikYatay = new QHBoxLayout(baslik);
    // The banner takes the whole height; the logo, labels and menu button are centred.
    baslikYatay->setContentsMargins(10, 0, 10, 0);
    auto* Image2 = new QLabel(baslik);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setPixmap(logoResmi());
    baslikYatay->addWidget(Image2);
    auto* bilgiler = new QGridLayout;
    // A column stretch of 1:9 gives the value column nine tenths of the grid's spare width, which
    // leaves room for the long representative line.
    bilgiler->setColumnStretch(0, 1);
    bilgiler->setColumnStretch(1, 9);
    // The value labels are kept as members because AnaBilgiAl rewrites them at start-up and after
    // each customer change.
    kullanicilbl = degerEtiketi("kullanicilbl", baslik);
    cariadilbl = degerEtiketi("cariadilbl", baslik);
    saticilbl = degerEtiketi("saticilbl", baslik);
    bilgiler->addWidget(baslikEtiketi(QStringLiteral("Kullanıcı: "), baslik), 0, 0);
    bilgiler->addWidget(kullanicilbl, 0, 1);
    bilgiler->addWidget(baslikEtiketi(QStringLiteral("Firma: "), baslik), 1, 0);
    bilgiler->addWidget(cariadilbl, 1, 1);
    bilgiler->addWidget(baslikEtiketi(QStringLiteral("Temsilci: "), baslik), 2, 0);
    bilgiler->addWidget(saticilbl, 2, 1);
    baslikYatay->addLayout(bilgiler, 1);
    RxGIFAnimator1 = new velmora::GifView(baslik);
    RxGIFAnimator1->setObjectName(QStringLiteral("RxGIFAnimator1"));
    RxGIFAnimator1->setFixedSize(409, 100);
    baslikYatay->addWidget(RxGIFAnimator1);

    Genelmenu = new QMenu(this);
    Genelmenu->setObjectName(QStringLiteral("Genelmenu"));
    // Adds a named entry to the general menu. A null member pointer leaves the entry unconnected.
    auto menuOgesi = [this](const char* ad, const QString& baslikMetni, void (TForm1::*islem)()) {
        QAction* oge = Genelmenu->addAction(baslikMetni);
        oge->setObjectName(QLatin1String(ad));
        if (islem)
            connect(oge, &QAction::triggered, this, [this, islem] { guarded([this, islem] { (this->*islem)(); }); });
        return oge;
    };
    menuOgesi("M1", QStringLiteral("Şasi Gönder"), &TForm1::M1Click);
    Genelmenu->addSeparator();
    menuOgesi("N4", QStringLiteral("Şifre Değiştirme İsteği"), &TForm1::N4Click);
    Genelmenu->addSeparator();
    // The site entry's text is left empty here; FormCreate sets it from the program settings.
    SiteMenusu = menuOgesi("SiteMenusu", QString(), &TForm1::SiteMenusuClick);
    Genelmenu->addSeparator();
    menuOgesi("G1", QStringLiteral("Çıkış"), &TForm1::G1Click);
    Genelmenu->addSeparator();
    R1 = menuOgesi("R1", QStringLiteral("Raporlar"), nullptr); // the reports open from their own button
    // R1 starts hidden, and kullaniciTipineUyarla shows it only for user types 1 and 2.
    R1->setVisible(false);

    auto* Button3 = new QToolButton(baslik);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setText(QStringLiteral("Menü"));
    Button3->setFixedSize(84, 60);
    // MenuButtonPopup splits the button. Its arrow opens Genelmenu directly, while a click on the
    // body goes through Button3Click, which pops up the same menu at the mouse position.
    Button3->setPopupMode(QToolButton::MenuButtonPopup);
    Button3->setMenu(Genelmenu);
    connect(Button3, &QToolButton::clicked, this, [this] { guarded([this] { Button3Click(); }); });
    baslikYatay->addWidget(Button3);
    return baslik;
}

// Fixed 35-pixel search row. The stretch at the end keeps the controls packed to the left.
QWidget* TForm1::aramaCubugunuKur()
{
    auto* aramaCubugu = new QWidget(this);
    aramaCubugu->setObjectName(QStringLiteral("aramapanel"));
    aramaCubugu->setFixedHeight(35);
    auto* aramaYatay = new QHBoxLayout(aramaCubugu);
    aramaYatay->setContentsMargins(10, 0, 10, 0);
    auto* Image1 = new QLabel(aramaCubugu);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(buyutecResmi());
    aramaYatay->addWidget(Image1);
    araedit = new QLineEdit(aramaCubugu);
    araedit->setObjectName(QStringLiteral("araedit"));
    araedit->setFixedWidth(340);
    QFont aramaYazisi(QStringLiteral("Tahoma"));
    aramaYazisi.setPixelSize(20);
    araedit->setFont(aramaYazisi);
    araedit->setPlaceholderText(QStringLiteral("Stok kodu, OEM numarası veya açıklama"));
    aramaYatay->addWidget(araedit);
    SpeedButton2 = new QToolButton(aramaCubugu);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setText(QStringLiteral("Ara"));
    SpeedButton2->setToolTip(QStringLiteral("Ara"));
    aramaYatay->addWidget(SpeedButton2);
    SpeedButton1 = new QToolButton(aramaCubugu);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("Temizle"));
    SpeedButton1->setToolTip(QStringLiteral("Temizle"));
    aramaYatay->addWidget(SpeedButton1);
    musteritus = new QPushButton(QStringLiteral("Başka Cari Seç"), aramaCubugu);
    musteritus->setObjectName(QStringLiteral("musteritus"));
    // Stays hidden until kullaniciTipineUyarla finds user type 1 or 2.
    musteritus->setVisible(false);
    connect(musteritus, &QPushButton::clicked, this, [this] { guarded([this] { CariDegistir(); }); });
    aramaYatay->addWidget(musteritus);
    // Creates one busy indicator per background load and stores each through its member pointer.
    // sekmeleriKur later hands each indicator to the tab that runs that load.
    for (auto [alan, ad] : {std::pair{&gifstokara, "gifstokara"}, std::pair{&gifyeniler, "gifyeniler"},
                            std::pair{&gifkampanyali, "gifkampanyali"}, std::pair{&gifduyuru, "gifduyuru"},
                            std::pair{&gifoncekiler, "gifoncekiler"}, std::pair{&gifdosyalar, "gifdosyalar"},
                            std::pair{&gifekstre, "gifekstre"}}) {
        *alan = new velmora::BusyIndicator(aramaCubugu);
        (*alan)->setObjectName(QLatin1String(ad));
        (*alan)->setFixedSize(28, 33);
        aramaYatay->addWidget(*alan);
    }
    aramaYatay->addStretch();
    return aramaCubugu;
}

void TForm1::sekmeleriKur()
{
    // The shared environment is created first, because every tab constructor takes it by
    // reference. Its sepet and stokListesi pointers are filled in only after the tabs are
    // constructed.
    m_ortam = std::make_unique<SekmeOrtami>(this, sbilgi, bagc, sPageControl1, araedit);
    // The stock list gets the search bar's box, both buttons and the search indicator, so
    // searching works through that tab.
    sstoklistesi = new StokListesiSekmesi(*m_ortam, {araedit, SpeedButton2, SpeedButton1, gifstokara}, sPageControl1);
    ssepet = new SepetSekmesi(*m_ortam, sPageControl1);
    sonceki = new OncekiSiparislerSekmesi(*m_ortam, gifoncekiler, sPageControl1);
    sccariekstre = new CariEkstreSekmesi(*m_ortam, gifekstre, sPageControl1);
    // The new-stock and campaign tabs share one class; they receive different Tur values and
    // indicators.
    syeniler = new StokBilgiSekmesi(*m_ortam, StokBilgiSekmesi::Tur::YeniStoklar, gifyeniler, sPageControl1);
    skampanyali = new StokBilgiSekmesi(*m_ortam, StokBilgiSekmesi::Tur::Kampanyali, gifkampanyali, sPageControl1);
    sTabSheetduyuru = new DuyurularSekmesi(*m_ortam, gifduyuru, sPageControl1);
    sTabbakiyeler = new BakiyelerSekmesi(*m_ortam, sPageControl1);
    tabdosya = new DosyalarSekmesi(*m_ortam, gifdosyalar, sPageControl1);
    m_ortam->sepet = ssepet;
    // Repeat-order requests read the customer number when they are called, so a later customer
    // change is picked up. The given lines are opened in the basket tab.
    tekrarSiparisHedefiKur({[this] { return sbilgi.CARINO(); },
                            [this](const QVector<TekrarSatiri>& satirlar) { ssepet->tekrarSiparisAc(satirlar); }});
    m_ortam->stokListesi = sstoklistesi;

    // Files have a folder of their own instead of sharing the basket's picture.
    struct SekmeSatiri {
        Sekme* sekme;
        const char* baslik;
        int resim;
    };
    // Array order is tab order, so it also fixes which Ctrl+digit reaches which tab: Ctrl+1 the
    // stock list, Ctrl+2 the basket, and so on up to Ctrl+9 for the files. The third value is the
    // index passed to sekmeResmi.
    const SekmeSatiri sekmeler[] = {
        {sstoklistesi, "Stok Listesi", 0}, {ssepet, "Sepet", 8},
        {sonceki, "Önceki Siparişler", 3}, {sccariekstre, "Cari Ekstre", 1},
        {syeniler, "Yeni Stoklar", 10},    {skampanyali, "Kampanyalı Stoklar", 6},
        {sTabSheetduyuru, "Duyurular", 5}, {sTabbakiyeler, "Bakiyeler", 7},
        {tabdosya, "Dosyalar", 2},
    };
    for (const SekmeSatiri& s : sekmeler)
        sPageControl1->addTab(s.sekme, QIcon(sekmeResmi(s.resim)), QString::fromUtf8(s.baslik));
    sPageControl1->setCurrentWidget(sstoklistesi);
    // The start tab is recorded by hand, and the signal is connected only after all tabs are
    // added. As a result, setup triggers no Hide/Show, and the stock list's Show handler does not
    // run for this first display.
    m_gosterilen = sstoklistesi;
    connect(sPageControl1, &QTabWidget::currentChanged, this, [this] { guarded([this] { sPageControl1Change(); }); });
}

// The previous tab's hide handler, then the new one's show handler.
void TForm1::sPageControl1Change()
{
    // qobject_cast yields null for a page that is not a Sekme; the old tab is then still hidden
    // and nothing is shown.
    auto* yeni = qobject_cast<Sekme*>(sPageControl1->currentWidget());
    // Repeated signals for the same tab are skipped, so Hide and Show run only on a real change.
    if (yeni == m_gosterilen)
        return;
    // m_gosterilen is a QPointer, so a tab that has been destroyed reads as null and its Hide is
    // skipped.
    if (Sekme* onceki = m_gosterilen)
        onceki->Hide();
    m_gosterilen = yeni;
    if (yeni)
        yeni->Show();
}

// Fixed 27-pixel legend with one picture and caption per status, in the fixed order 1, 2, 3, 5, 4,
// 0, 6. Both durumResimleri and durumLejantBasligi are indexed by the same status value.
QWidget* TForm1::lejantPaneliniKur()
{
    auto* lejant = new QWidget(this);
    lejant->setObjectName(QStringLiteral("lejantpanel"));
    lejant->setFixedHeight(27);
    auto* lejantYatay = new QHBoxLayout(lejant);
    lejantYatay->setContentsMargins(10, 0, 10, 0);
    lejantYatay->setSpacing(2);
    QFont lejantYazisi(QStringLiteral("MS Sans Serif"));
    lejantYazisi.setPixelSize(11);
    lejantYazisi.setBold(true);
    // Captures by reference; this is valid because the lambda is called only inside this function.
    auto lejantEtiketi = [&](const QString& metin) {
        auto* etiket = new QLabel(metin, lejant);
        etiket->setFont(lejantYazisi);
        etiket->setStyleSheet(QStringLiteral("color: rgb(67, 76, 88);"));
        lejantYatay->addWidget(etiket);
    };
    lejantEtiketi(QStringLiteral("Durum Açıklaması:    "));
    for (int durum : {1, 2, 3, 5, 4, 0, 6}) {
        auto* resim = new QLabel(lejant);
        resim->setPixmap(durumResimleri()[durum]);
        lejantYatay->addWidget(resim);
        lejantEtiketi(durumLejantBasligi(durum));
    }
    lejantYatay->addStretch();
    return lejant;
}

// Fixed 40-pixel band holding only the scrolling text widget, with an item spacing of 5.
QWidget* TForm1::haberSatiriniKur()
{
    auto* Panel5 = new QWidget(this);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    Panel5->setFixedHeight(40);
    auto* haberYatay = new QHBoxLayout(Panel5);
    haberYatay->setContentsMargins(0, 0, 0, 0);
    kayanyazi = new velmora::Marquee(Panel5);
    kayanyazi->setObjectName(QStringLiteral("kayanyazi"));
    QFont haberYazisi(QStringLiteral("Arial"));
    haberYazisi.setPixelSize(24);
    kayanyazi->setFont(haberYazisi);
    kayanyazi->setItemSpacing(5);
    haberYatay->addWidget(kayanyazi);
    return Panel5;
}

void TForm1::FormCreate()
{
    velmora::setMessageFontSize(15);
    QApplication::setApplicationDisplayName(QStringLiteral("Velmora Otomotiv Online Sipariş"));
    setWindowTitle(QStringLiteral("Velmora Otomotiv Sipariş Programı"));

    // Machine details go into the session record, and the connection is pointed at the configured
    // host and port, before the login, because the login dialog works on both.
    sbilgi.setBilgiSayarAdi(BilgisayarAdiAl());
    sbilgi.setBilgisayarKullanici(KullaniciAdiAl());
    sbilgi.setIcip(IcIpAl());
    sbilgi.setBILGISAYARID(BilgisayarIdAl());

    bagc.setHostName(programAyarlari().sunucuGenelAdresi);
    bagc.setPort(programAyarlari().port);

    SiteMenusu->setText(programAyarlari().siteAdi);

    // On failure GirisYap has already asked the process to end. m_girisYapildi then stays false
    // and no background task starts.
    if (!GirisYap())
        return;
    m_girisYapildi = true;
    baslangicGoreviniBaslat();
}

bool TForm1::GirisYap()
{
    // Runs the login dialog on the window's connection and session record. The customer selection
    // is passed in as a callback that builds Tseccari with this window as its parent.
    auto giris = std::make_unique<Tgirisform>(this);
    giris->bagim = &bagc;
    giris->Bilgim = &sbilgi;
    giris->cariSecimi = [this](velmora::ServerConnection& bag, TSonucBilgisi& bilgim) {
        Tseccari secim(this, bag, bilgim);
        secim.SepetSayisiYaz();
        secim.TusSonuclari();
        // The callback returns true only when the selection dialog is accepted.
        return secim.exec() == QDialog::Accepted;
    };
    // A cancelled login ends the process with code 0 and returns false, so the window is set up no
    // further.
    if (giris->exec() != QDialog::Accepted) {
        systemHooks().endProcess(0);
        return false;
    }
    giris.reset();
    // An accepted login whose Disip is blank or only whitespace is treated like a cancel.
    if (sbilgi.Disip().trimmed().isEmpty()) {
        systemHooks().endProcess(0);
        return false;
    }
    kullaniciTipineUyarla();
    return true;
}

// Types 1 and 2 get the customer switch button and the reports entry, and type 4 also loses the
// campaign tab. Types outside 1 to 4 change nothing here. Every type is passed on to the four tabs
// that adapt themselves.
void TForm1::kullaniciTipineUyarla()
{
    const int tip = sbilgi.MusteriTipi();
    if (tip == 1 || tip == 2) {
        musteritus->setVisible(true);
        R1->setVisible(true);
    } else if (tip == 3) {
        R1->setVisible(false);
    } else if (tip == 4) {
        // indexOf finds the campaign tab by its widget, so this still holds if the tab order
        // changes.
        sPageControl1->setTabVisible(sPageControl1->indexOf(skampanyali), false);
        R1->setVisible(false);
    }
    sstoklistesi->kullaniciTipineUyarla(tip);
    ssepet->kullaniciTipineUyarla(tip);
    syeniler->kullaniciTipineUyarla(tip);
    skampanyali->kullaniciTipineUyarla(tip);
}

void TForm1::baslangicGoreviniBaslat()
{
    // One worker, strictly one after the other: the header (on the user-interface thread once it
    // processes messages again), the news line, the banner and the tab counts.
    const QPointer<QObject> pencere(this);
    std::shared_ptr<const velmora::ServerConnection> ana = bagc.clone();
    std::shared_ptr<const TSonucBilgisi> bilgi = kopyasi(sbilgi);
    velmora::runTask(this, [this, pencere, ana, bilgi] {
        // When this returns false, the news, banner and count steps are all skipped.
        if (!velmora::runOnUiThreadAndWait(pencere, [this] { AnaBilgiAl(); }))
            return;
        // The remaining three steps run on the worker one after another, each with the copied
        // connection.
        KayanYaziYaz(pencere, *ana);
        BannerREsimAl(pencere, *ana);
        BalonYaz(pencere, *ana, *bilgi);
    });
}

// Refills the three header values from the session record. The representative line joins name,
// phone and mail into the form "X Telefonu: Y email: Z".
void TForm1::AnaBilgiAl()
{
    kullanicilbl->setText(sbilgi.ADI());
    cariadilbl->setText(sbilgi.CariAdi());
    saticilbl->setText(sbilgi.SaticiAdi() + QStringLiteral(" Telefonu: ") + sbilgi.SaticiTelefon() +
                       QStringLiteral(" email: ") + sbilgi.SaticiMail());
}

void TForm1::Button3Click()
{
    // The menu opens at the current mouse position rather than under the button.
    Genelmenu->popup(QCursor::pos());
}

void TForm1::M1Click()
{
    // The form returned by Tmailform::Ac is owned here and deleted when the modal dialog returns;
    // N4Click follows the same pattern.
    std::unique_ptr<Tmailform> form(Tmailform::Ac(this, sbilgi, bagc));
    form->exec();
}

void TForm1::N4Click()
{
    std::unique_ptr<Tkullanicikayit> form(Tkullanicikayit::Ac(this, bagc, sbilgi));
    form->exec();
}

void TForm1::SiteMenusuClick()
{
    // Opens the configured site address through the system handler, then puts focus back on the
    // search box.
    systemHooks().shellOpen(programAyarlari().siteAdresi, QString());
    m_ortam->aramaKutusunaDon();
}

void TForm1::G1Click()
{
    // Goes through close, so closeEvent and its basket and exit questions run just as for the
    // window's own close button.
    close();
}

// The window is followed by the steps below also when it was closed without a choice.
void TForm1::CariDegistir()
{
    {
        // The inner scope destroys the selection dialog before the window is refreshed.
        Tseccari secim(this, bagc, sbilgi);
        secim.SepetSayisiYaz();
        secim.TusSonuclari();
        secim.exec();
    }
    // Every step after the dialog reads the customer now held in sbilgi, which was passed to
    // Tseccari.
    AnaBilgiAl();
    ssepet->SepetiYenile();
    sstoklistesi->cariDegisti();
    m_ortam->aramaKutusunaDon();
    sekmeSayilariniYenile();
}

// The tab counts and the balance of the session's customer, fetched again in the background.
void TForm1::sekmeSayilariniYenile()
{
    // Same snapshot pattern as the start-up task, but only BalonYaz runs.
    const QPointer<QObject> pencere(this);
    std::shared_ptr<const velmora::ServerConnection> ana = bagc.clone();
    std::shared_ptr<const TSonucBilgisi> bilgi = kopyasi(sbilgi);
    velmora::runTask(this, [this, pencere, ana, bilgi] { BalonYaz(pencere, *ana, *bilgi); });
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // kapanabilir starts false, so if FormCloseQuery fails inside guarded the window stays open.
    bool kapanabilir = false;
    guarded([&] { kapanabilir = FormCloseQuery(); });
    if (kapanabilir)
        event->accept();
    else
        event->ignore();
}

bool TForm1::FormCloseQuery()
{
    using velmora::MessageButton;
    // Once the logout has started, further close requests pass straight through without asking
    // again.
    if (m_cikisBasladi)
        return true;
    // When the basket has lines, answering Yes switches to the basket and cancels the close, while
    // No falls through to the exit question. Yes is the default button.
    if (ssepet->sepettevar() &&
        MesajVer(QStringLiteral("Sepette ürünler bulunmaktadır. !\r\nKontrol Etmek İster misiniz !"),
                 MessageKind::Confirmation, MessageButton::Yes | MessageButton::No, 0,
                 MessageButton::Yes) == velmora::MessageResult::Yes) {
        sPageControl1->setCurrentWidget(ssepet);
        return false;
    }
    // Any answer other than Yes keeps the window open.
    if (MesajVer(QStringLiteral("Programdan Çıkmak İstiyor musunuz ?"), MessageKind::Confirmation,
                 MessageButton::Yes | MessageButton::No, 0, MessageButton::Yes) != velmora::MessageResult::Yes)
        return false;
    // The close is accepted at once; the process itself ends when the logout task finishes.
    CikisGonder();
    return true;
}

void TForm1::CikisGonder()
{
    // Set first, so that a second close while the notice is being sent neither asks nor sends
    // again.
    m_cikisBasladi = true;
    // The logout notice is best effort: whatever happens, the completion ends the process.
    auto klon = std::shared_ptr<velmora::ServerConnection>(bagc.clone());
    auto bilgi = std::shared_ptr<TSonucBilgisi>(kopyasi(sbilgi));
    velmora::runTask(
        this,
        [klon, bilgi] {
            // Any failure is swallowed here, so nothing is shown to the user on the way out.
            try {
                uzakCagri(
                    *klon,
                    [&](TServerMethods1Client& proxy) {
                        // The server call receives a fresh copy of the session record built inside
                        // the call and takes ownership of it.
                        auto gonderilen = std::make_unique<TSonucBilgisi>();
                        gonderilen->Kopyala(*bilgi);
                        proxy.CikisGonder(std::move(gonderilen));
                    },
                    Acilis::SessizDenetle);
            } catch (...) {
                // hata: nothing is shown at the end of the program
            }
        },
        [] { systemHooks().endProcess(0); });
}
