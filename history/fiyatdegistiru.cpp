/*
 * Builds the price-change dialog: a price box, a discount box and two preview labels that onizle
 * rewrites whenever either box changes. The caller first sets the line's tax rate and further
 * discounts with satiraGore, then the starting values with setFiyat and setIskonto. After running
 * the dialog, it reads fiyat() and iskonto() once it is accepted. Button1Click accepts only when
 * gecerliIndirimOrani passes the discount, and Vazgeç rejects.
 */
#include "fiyatdegistiru.h"

#include "rules/bakiye_kurallari.h"
#include "rules/number_format.h"
#include "session/baglantiu.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Every amount box shows two decimals and clamps its input to 0..enCok, so the discount box never
// holds more than 100 and the price box never more than 99999999.99.
QDoubleSpinBox* tutarKutusu(QWidget* sahip, const char* ad, double enCok, const QString& sonEk)
{
    auto* kutu = new QDoubleSpinBox(sahip);
    kutu->setObjectName(QLatin1String(ad));
    kutu->setDecimals(2);
    kutu->setRange(0, enCok);
    kutu->setGroupSeparatorShown(true);
    kutu->setSuffix(sonEk);
    kutu->setAlignment(Qt::AlignRight);
    return kutu;
}

QString onizlemeMetni(double deger)
{
    return velmora::formatNumber(deger, QString::fromLatin1(kOnizlemeBicimi));
}

} // namespace

Tfiyatdegistir::Tfiyatdegistir(QWidget* owner)
    : QDialog(owner, Qt::Tool)
{
    setObjectName(QStringLiteral("fiyatdegistir"));
    setWindowTitle(QStringLiteral("Fiyat Değiştir"));
    setSizeGripEnabled(true);

    _fiyat = tutarKutusu(this, "_fiyat", 99999999.99, QStringLiteral(" TL"));
    _iskonto = tutarKutusu(this, "_iskonto", 100, QString());
    LBLNET = new QLabel(QStringLiteral("Net Fiyat:"), this);
    LBLNET->setObjectName(QStringLiteral("LBLNET"));
    LBLNET->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LABELKDV = new QLabel(QStringLiteral("Net Fiyat:"), this);
    LABELKDV->setObjectName(QStringLiteral("LABELKDV"));
    LABELKDV->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Each edit of either box recomputes the preview, so LBLNET and LABELKDV follow the typed
    // values as they change.
    connect(_fiyat, &QDoubleSpinBox::valueChanged, this, &Tfiyatdegistir::onizle);
    connect(_iskonto, &QDoubleSpinBox::valueChanged, this, &Tfiyatdegistir::onizle);

    auto* izgara = new QGridLayout;
    izgara->addWidget(new QLabel(QStringLiteral("Fiyat:"), this), 0, 0);
    izgara->addWidget(_fiyat, 0, 1);
    izgara->addWidget(new QLabel(QStringLiteral("İndirim Oranı %:"), this), 1, 0);
    izgara->addWidget(_iskonto, 1, 1);
    izgara->addWidget(new QLabel(QStringLiteral("Net Fiyat:"), this), 2, 0);
    izgara->addWidget(LBLNET, 2, 1);
    izgara->addWidget(new QLabel(QStringLiteral("KDV Dahil Fiyat:"), this), 3, 0);
    izgara->addWidget(LABELKDV, 3, 1);

    Button1 = new QPushButton(QStringLiteral("Değiştir"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // Button1 is the default and Button2 never becomes default, so Enter in a box goes through the
    // check in Button1Click rather than rejecting the dialog.
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &Tfiyatdegistir::Button1Click);
    Button2 = new QPushButton(QStringLiteral("Vazgeç"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAutoDefault(false);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    auto* dugmeler = new QHBoxLayout;
    dugmeler->addWidget(Button1);
    dugmeler->addWidget(Button2);

    auto* duzen = new QVBoxLayout(this);
    duzen->addLayout(izgara);
    duzen->addLayout(dugmeler);
}

void Tfiyatdegistir::satiraGore(double kdvOrani, const QVector<double>& sonrakiIndirimler)
{
    // Only stores the values, and the preview picks them up at the next onizle, so call this
    // before setFiyat or setIskonto.
    m_kdvOrani = kdvOrani;
    m_sonrakiIndirimler = sonrakiIndirimler;
}

void Tfiyatdegistir::setFiyat(double fiyat)
{
    _fiyat->setValue(fiyat);
    // setValue emits valueChanged only when the value differs, so this explicit call refreshes the
    // preview even when the box already held the same value.
    onizle();
}

void Tfiyatdegistir::setIskonto(double iskonto)
{
    _iskonto->setValue(iskonto);
    onizle();
}

double Tfiyatdegistir::fiyat() const
{
    return _fiyat->value();
}

double Tfiyatdegistir::iskonto() const
{
    return _iskonto->value();
}

void Tfiyatdegistir::onizle()
{
    // Both labels come from fiyatOnizlemesi on the boxes' current values with the stored tax rate
    // and further discounts; before satiraGore these are 0 and an empty list.
    const FiyatOnizlemesi o = fiyatOnizlemesi(fiyat(), iskonto(), m_kdvOrani, m_sonrakiIndirimler);
    LBLNET->setText(onizlemeMetni(o.net));
    LABELKDV->setText(onizlemeMetni(o.kdvDahil));
}

// A discount of the whole price is not a price change the server takes; the dialog stays open.
void Tfiyatdegistir::Button1Click()
{
    if (!gecerliIndirimOrani(iskonto())) {
        MesajVer(QStringLiteral("İndirim Oranı 100'den küçük olmalıdır !"), MessageKind::Warning, MessageButton::OK, 0,
                 MessageButton::OK);
        // Focus goes back to the discount box so the user can correct it while the dialog stays
        // open.
        _iskonto->setFocus();
        return;
    }
    accept();
}
