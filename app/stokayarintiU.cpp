/*
 * Builds the "Sepete Ekle" dialog showing one item's codes, picture, quantity and prices. One of
 * the fill methods (yeniSatirStok, yeniSatirYeniler, yeniSatirKampanya, mevcutSatir) sets codes,
 * pack size and prices, ResimYukle can replace the drawn placeholder with the item's picture, and
 * miktar() reads the quantity. Showing the dialog computes the total from kdvlifiyat, each later
 * quantity change from m_kdvDahil; leaving the quantity box or pressing Enter in it rounds up to
 * whole packs, and Enter also accepts.
 */
#include "stokayarintiU.h"

#include "platform/data_set.h"
#include "platform/tasks.h"
#include "platform/ui/message_dialog.h"
#include "rules/number_format.h"
#include "rules/siparis_kurallari.h"
#include "session/baglantiu.h"
#include "session/uzak_cagri.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

using velmora::IkiHaneYuvarla;

namespace {

// Upper bound of the quantity box; setKoliadet also caps the box's minimum at it so the range
// stays valid.
constexpr int kEnBuyukMiktar = 10000;

// Amount boxes are read-only; only the setters and the total write to them.
QLineEdit* tutarKutusu(const char* ad, QWidget* parent)
{
    auto* kutu = new QLineEdit(parent);
    kutu->setObjectName(QLatin1String(ad));
    kutu->setReadOnly(true);
    kutu->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return kutu;
}

QLabel* kodEtiketi(const char* ad, QWidget* parent)
{
    auto* etiket = new QLabel(parent);
    etiket->setObjectName(QLatin1String(ad));
    etiket->setWordWrap(true);
    etiket->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return etiket;
}

double deger(const velmora::DataSet& v, const char* alan)
{
    return v.value(QLatin1String(alan)).toDouble();
}
QString metin(const velmora::DataSet& v, const char* alan)
{
    return v.value(QLatin1String(alan)).toString();
}

} // namespace

Tstokayarinti::Tstokayarinti(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("stokayarinti"));
    setWindowTitle(QStringLiteral("Sepete Ekle"));
    resize(550, 631);

    QFont kodYazisi(QStringLiteral("Tahoma"));
    kodYazisi.setPixelSize(11);
    QFont tutarYazisi(QStringLiteral("Tahoma"));
    tutarYazisi.setPixelSize(20);

    auto* kodlar = new QGridLayout;
    barkod = kodEtiketi("barkod", this);
    adi = kodEtiketi("adi", this);
    finishkod = kodEtiketi("finishkod", this);
    marka = kodEtiketi("marka", this);
    model = kodEtiketi("model", this);
    int satir = 0;
    for (auto [baslik, etiket] :
         {std::pair{"Barkod:", barkod}, std::pair{"Açıklama:", adi}, std::pair{"Finish Kod:", finishkod},
          std::pair{"Marka:", marka}, std::pair{"Model:", model}}) {
        auto* b = new QLabel(QString::fromUtf8(baslik), this);
        for (QLabel* l : {b, etiket}) {
            l->setFont(kodYazisi);
            l->setStyleSheet(QStringLiteral("color: rgb(67, 76, 88);"));
        }
        kodlar->addWidget(b, satir, 0, Qt::AlignRight | Qt::AlignTop);
        kodlar->addWidget(etiket, satir++, 1);
    }
    kodlar->setColumnStretch(1, 1);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setMinimumHeight(240);
    Image1->setPixmap(varsayilanResim());

    adet = new QSpinBox(this);
    adet->setObjectName(QStringLiteral("adet"));
    adet->setRange(1, kEnBuyukMiktar);
    adet->setValue(1);
    adet->setStyleSheet(QStringLiteral("QSpinBox { background-color: rgb(246, 249, 251); }"));
    Label2 = new QLabel(QStringLiteral("Fiyat:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    birimfiyat = tutarKutusu("birimfiyat", this);
    indirimoran = new QLabel(QStringLiteral("İndirim:"), this);
    indirimoran->setObjectName(QStringLiteral("indirimoran"));
    indtutar = tutarKutusu("indtutar", this);
    kdvdahiltutar = tutarKutusu("kdvdahiltutar", this);
    geneltutar = tutarKutusu("geneltutar", this);

    auto* tutarlar = new QGridLayout;
    satir = 0;
    // Each pair is typed as two QWidget pointers so labels, the spin box and line edits share one
    // list.
    for (auto [baslik, kutu] :
         {std::pair<QWidget*, QWidget*>{new QLabel(QStringLiteral("Adet:"), this), adet},
          std::pair<QWidget*, QWidget*>{Label2, birimfiyat}, std::pair<QWidget*, QWidget*>{indirimoran, indtutar},
          std::pair<QWidget*, QWidget*>{new QLabel(QStringLiteral("KDV Dahil:"), this), kdvdahiltutar},
          std::pair<QWidget*, QWidget*>{new QLabel(QStringLiteral("Tutar:"), this), geneltutar}}) {
        baslik->setFont(tutarYazisi);
        kutu->setFont(tutarYazisi);
        tutarlar->addWidget(baslik, satir, 0, Qt::AlignRight);
        tutarlar->addWidget(kutu, satir++, 1);
    }

    ParcaliTus1 = new QPushButton(QStringLiteral("Sipariş ekle"), this);
    ParcaliTus1->setObjectName(QStringLiteral("ParcaliTus1"));
    ParcaliTus2 = new QPushButton(QStringLiteral("Vazgeç"), this);
    ParcaliTus2->setObjectName(QStringLiteral("ParcaliTus2"));
    for (QPushButton* b : {ParcaliTus1, ParcaliTus2}) {
        // With auto-default off no button becomes the default that Enter presses; Enter in the
        // quantity box is handled by eventFilter.
        b->setAutoDefault(false);
        b->setMinimumSize(120, 36);
    }
    connect(ParcaliTus1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ParcaliTus2, &QPushButton::clicked, this, &QDialog::reject);
    auto* dugmeler = new QHBoxLayout;
    dugmeler->addStretch();
    dugmeler->addWidget(ParcaliTus1);
    dugmeler->addWidget(ParcaliTus2);

    auto* duzen = new QVBoxLayout(this);
    duzen->addLayout(kodlar);
    duzen->addWidget(Image1, 1);
    duzen->addLayout(tutarlar);
    duzen->addLayout(dugmeler);

    // Each quantity change, typed or stepped, recomputes the total from m_kdvDahil.
    connect(adet, &QSpinBox::valueChanged, this, [this] { velmora::guarded([this] { tutariHesapla(); }); });
    adet->installEventFilter(this);
    // Enter in either watched box is swallowed by eventFilter; only the quantity box also accepts.
    birimfiyat->installEventFilter(this);
    adet->setFocus();
    if (owner)
        move(owner->geometry().center() - rect().center());
}

QPixmap Tstokayarinti::varsayilanResim()
{
    // A neutral part silhouette: a disc with bolt holes on a light field.
    QPixmap resim(320, 240);
    resim.fill(QColor(238, 242, 246));
    QPainter p(&resim);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(150, 163, 178), 6));
    p.setBrush(QColor(214, 221, 229));
    p.drawEllipse(QPointF(160, 110), 80, 80);
    p.setBrush(QColor(238, 242, 246));
    p.drawEllipse(QPointF(160, 110), 24, 24);
    // Five bolt holes sit 72 degrees apart on a circle of radius 50 around the disc's center.
    for (int i = 0; i < 5; ++i) {
        const double aci = i * 2 * M_PI / 5;
        p.drawEllipse(QPointF(160 + 50 * std::cos(aci), 110 + 50 * std::sin(aci)), 7, 7);
    }
    p.setPen(QColor(120, 133, 148));
    p.drawText(QRect(0, 200, 320, 30), Qt::AlignCenter, QStringLiteral("Resim yok"));
    return resim;
}

void Tstokayarinti::setKoliadet(int adetSayisi)
{
    // A pack size of zero or below becomes 1. The step then moves by whole packs and the minimum
    // is one pack, capped at kEnBuyukMiktar: 12 gives step 12, minimum 12 and value 12, while
    // 20000 gives minimum 10000 and the value is held at 10000.
    m_koliadet = std::max(1, adetSayisi);
    adet->setSingleStep(m_koliadet);
    adet->setMinimum(std::min(m_koliadet, kEnBuyukMiktar));
    adet->setValue(m_koliadet);
}

void Tstokayarinti::setBirimFiyat(double d)
{
    m_birimFiyat = d;
    birimfiyat->setText(tutarMetni(d));
}

void Tstokayarinti::setNetFiyat(double d)
{
    m_netFiyat = d;
    indtutar->setText(tutarMetni(d));
}

void Tstokayarinti::setKdvDahil(double d)
{
    m_kdvDahil = d;
    kdvdahiltutar->setText(tutarMetni(d));
}

double Tstokayarinti::miktar() const
{
    bool tamam = false;
    // The text is parsed with the current locale, so text it cannot read throws instead of
    // returning zero.
    const double d = QLocale().toDouble(adet->text(), &tamam);
    if (!tamam)
        throw std::runtime_error(QStringLiteral("'%1' geçerli bir sayı değil").arg(adet->text()).toStdString());
    return d;
}

void Tstokayarinti::kodlariDoldur(const velmora::DataSet& kaynak, const char* adAlani)
{
    barkod->setText(metin(kaynak, "BARKOD"));
    // adAlani names the description field: ADI in the stock data sets, STOKADI in the basket.
    adi->setText(metin(kaynak, adAlani));
    marka->setText(metin(kaynak, "MARKA"));
    finishkod->setText(metin(kaynak, "FINISHKOD"));
    model->setText(metin(kaynak, "MODEL"));
}

void Tstokayarinti::yeniSatirStok(const velmora::DataSet& stok)
{
    kodlariDoldur(stok, "ADI");
    bool okundu = false;
    // The pack size comes from OZELKOD1 as trimmed text; anything that is not a whole number gives
    // a pack of 1.
    const int koli = stok.value(QStringLiteral("OZELKOD1")).toString().trimmed().toInt(&okundu);
    setKoliadet(okundu ? koli : 1);
    setBirimFiyat(deger(stok, "FIYAT"));
    setKdvDahil(deger(stok, "KDVDAHIL"));
    setNetFiyat(deger(stok, "NETFIYAT"));
    kdvlifiyat = deger(stok, "KDVDAHIL");
    // A positive K marks a campaign item and changes both captions; otherwise only the discount
    // caption is set.
    if (deger(stok, "K") > 0) {
        Label2->setText(QStringLiteral("Kampanyalı Fiyat:"));
        indirimoran->setText(QStringLiteral("Kampanyalı ") + metin(stok, "INDIRIMYAZI"));
    } else {
        indirimoran->setText(QStringLiteral("İndirim: %") + metin(stok, "INDIRIMYAZI"));
    }
}

void Tstokayarinti::yeniSatirYeniler(const velmora::DataSet& yeniler)
{
    kodlariDoldur(yeniler, "ADI");
    // The pack size is not set here, so the quantity box keeps its current step and minimum.
    setBirimFiyat(deger(yeniler, "FIYAT"));
    setNetFiyat(deger(yeniler, "NETFIYAT"));
    kdvlifiyat = deger(yeniler, "KDVDAHIL");
    if (deger(yeniler, "K") > 0) {
        setKdvDahil(deger(yeniler, "KDVDAHIL"));
        Label2->setText(QStringLiteral("Kampanyalı Fiyat:"));
        indirimoran->setText(QStringLiteral("Kampanyalı ") + metin(yeniler, "INDIRIMYAZI"));
    } else {
        // Without a campaign the VAT-inclusive price comes from the net price and the KDV percent:
        // a net of 100 with KDV 18 gives 118.00. kdvlifiyat still takes the KDVDAHIL field, so the
        // opening total and later totals use these two values.
        setKdvDahil(IkiHaneYuvarla(deger(yeniler, "NETFIYAT") * (deger(yeniler, "KDV") / 100 + 1)));
        indirimoran->setText(QStringLiteral("İndirim:  % ") + metin(yeniler, "INDIRIMYAZI"));
    }
}

void Tstokayarinti::yeniSatirKampanya(const velmora::DataSet& kampstok)
{
    kodlariDoldur(kampstok, "ADI");
    setBirimFiyat(deger(kampstok, "FIYAT"));
    setKdvDahil(deger(kampstok, "KDVDAHIL"));
    setNetFiyat(deger(kampstok, "NETFIYAT"));
    kdvlifiyat = deger(kampstok, "KDVDAHIL");
    // Campaign stock always shows the campaign captions, without looking at K.
    Label2->setText(QStringLiteral("Kampanyalı Fiyat:"));
    indirimoran->setText(QStringLiteral("Kampanyalı ") + metin(kampstok, "INDIRIMYAZI"));
}

void Tstokayarinti::mevcutSatir(const velmora::DataSet& sepet, int koliAdet)
{
    kodlariDoldur(sepet, "STOKADI");
    // The pack size is set before the quantity because setKoliadet resets the value to one pack.
    // MIKTAR then replaces it, truncated and held at least at one pack: with pack 12, a MIKTAR of
    // 30 stays 30 until leaving the box rounds it to 36.
    setKoliadet(koliAdet);
    setBirimFiyat(deger(sepet, "BIRIMFIYAT"));
    // The VAT-inclusive unit price is rebuilt from NETBIRIMFIYAT and KDV, and the same value
    // serves the opening total and later changes.
    const double kdvDahil = IkiHaneYuvarla(deger(sepet, "NETBIRIMFIYAT") * (deger(sepet, "KDV") / 100 + 1));
    setKdvDahil(kdvDahil);
    setNetFiyat(deger(sepet, "NETBIRIMFIYAT"));
    kdvlifiyat = kdvDahil;
    adet->setValue(static_cast<int>(deger(sepet, "MIKTAR")));
}

void Tstokayarinti::ResimYukle(velmora::ServerConnection& bagc, int stokno)
{
    try {
        uzakCagri(bagc, [&](TServerMethods1Client& proxy) {
            qint64 boy = 0;
            // The call returns a stream and writes the announced size into boy; a size of zero or
            // less keeps the current picture.
            velmora::RemoteStream* akis = proxy.ResimVer5(stokno, boy);
            if (boy > 0) {
                // Read what arrives; a transfer that breaks off leaves fewer bytes than announced.
                QByteArray baytlar;
                char blok[1024];
                qint64 okunan = 0;
                // Reads in 1024-byte blocks until the stream ends or a read returns nothing.
                while (!akis->atEnd() && (okunan = akis->read(blok, sizeof blok)) > 0)
                    baytlar.append(blok, static_cast<qsizetype>(okunan));
                // Only a complete transfer is shown; any other byte count keeps the current
                // picture.
                if (baytlar.size() == boy) {
                    QPixmap resim;
                    // Bytes that do not decode as JPEG throw, and the catch below reports this
                    // like any failure of the remote call.
                    if (!resim.loadFromData(baytlar, "JPG"))
                        throw std::runtime_error("EInvalidGraphic: JPEG resmi okunamadı");
                    // Scales to the label's width and at least its minimum height, keeping the
                    // aspect ratio.
                    Image1->setPixmap(resim.scaled(Image1->width(), std::max(Image1->minimumHeight(), Image1->height()),
                                                   Qt::KeepAspectRatio, Qt::SmoothTransformation));
                }
            }
        });
    } catch (const std::exception& e) {
        velmora::showMessage({QString::fromUtf8(e.what()), velmora::MessageKind::Error, velmora::MessageButton::OK,
                              velmora::MessageButton::OK, velmora::MessageSource::StandardBox});
    }
}

void Tstokayarinti::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    velmora::guarded([this] {
        // The opening total uses kdvlifiyat and the quantity the fill method set; selecting the
        // text lets the first keystroke replace it.
        m_genelTutar = IkiHaneYuvarla(adet->value() * kdvlifiyat);
        geneltutar->setText(tutarMetni(m_genelTutar));
        adet->selectAll();
    });
}

void Tstokayarinti::tutariHesapla()
{
    // A VAT-inclusive unit price of 118.06 with quantity 3 gives 354.18.
    m_genelTutar = IkiHaneYuvarla(m_kdvDahil * adet->value());
    geneltutar->setText(tutarMetni(m_genelTutar));
}

void Tstokayarinti::koliyeTamamla()
{
    // The box keeps the result within its range, so a result above kEnBuyukMiktar becomes
    // kEnBuyukMiktar.
    adet->setValue(koliyeYuvarla(adet->value(), m_koliadet));
}

bool Tstokayarinti::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == adet && event->type() == QEvent::FocusOut) {
        velmora::guarded([this] { koliyeTamamla(); });
    } else if (event->type() == QEvent::KeyPress) {
        const int tus = static_cast<QKeyEvent*>(event)->key();
        if (tus == Qt::Key_Return || tus == Qt::Key_Enter) {
            if (watched == adet) {
                // Confirming with Enter rounds to the pack quantity as leaving the box does.
                velmora::guarded([this] {
                    // interpretText commits text still being typed, so the rounding and the
                    // accepted value use the typed number.
                    adet->interpretText();
                    koliyeTamamla();
                    accept();
                });
            }
            // Enter is consumed in both watched boxes, so in the price box it does nothing.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
