/*
 * Builds a small tool window that shows an item's details and quantities in labels and asks for a
 * new balance in a spin box. The caller fills the labels through the public pointers and calls
 * eskiBakiyedenBasla to seed the spin box from the current balance, raising its upper bound when
 * needed. Değiştir or Enter in the spin box accepts, and Vazgeç rejects. After exec returns
 * Accepted, the caller reads adet->value().
 */
#include "bakiyedegistiru.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The spin box allows 1 to 1000 to start with; eskiBakiyedenBasla raises the upper bound for
// larger balances but never lowers it.
constexpr int kEnAz = 1;
constexpr int kEnCok = 1000;

} // namespace

Tbakiyedegistir::Tbakiyedegistir(QWidget* owner)
    : QDialog(owner, Qt::Tool)
{
    setObjectName(QStringLiteral("bakiyedegistir"));
    setWindowTitle(QStringLiteral("Bakiye Değiştir"));

    // Adds a caption and an empty value label to one grid row and hands the value label back
    // through the reference.
    auto satirEkle = [](QGroupBox* panel, QGridLayout* izgara, int satir, const char* baslik, QLabel*& etiket,
                        const char* ad) {
        izgara->addWidget(new QLabel(QString::fromUtf8(baslik), panel), satir, 0);
        etiket = new QLabel(panel);
        etiket->setObjectName(QLatin1String(ad));
        izgara->addWidget(etiket, satir, 1);
    };
    auto* ust = new QGroupBox(this);
    auto* ustIzgara = new QGridLayout(ust);
    satirEkle(ust, ustIzgara, 0, "Barkod:", barkod, "barkod");
    satirEkle(ust, ustIzgara, 1, "Açıklama:", adi, "adi");
    satirEkle(ust, ustIzgara, 2, "Finish Kod:", finishkod, "finishkod");
    satirEkle(ust, ustIzgara, 3, "Marka:", marka, "marka");
    satirEkle(ust, ustIzgara, 4, "Model:", model, "model");

    auto* alt = new QGroupBox(this);
    auto* altIzgara = new QGridLayout(alt);
    satirEkle(alt, altIzgara, 0, "Alınan sipariş:", alinansiparis, "alinansiparis");
    satirEkle(alt, altIzgara, 1, "Teslim Edilen:", teslimedilen, "teslimedilen");
    satirEkle(alt, altIzgara, 2, "Elimizde:", elimizde, "elimizde");
    satirEkle(alt, altIzgara, 3, "Eski bakiye:", eskibakiye, "eskibakiye");
    altIzgara->addWidget(new QLabel(QStringLiteral("Yeni bakiye:"), alt), 4, 0);
    adet = new QSpinBox(alt);
    adet->setObjectName(QStringLiteral("adet"));
    adet->setRange(kEnAz, kEnCok);
    adet->setValue(kEnAz);
    // The filter lets Enter confirm from inside the spin box.
    adet->installEventFilter(this);
    altIzgara->addWidget(adet, 4, 1);

    Button1 = new QPushButton(QStringLiteral("Değiştir"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    Button2 = new QPushButton(QStringLiteral("Vazgeç"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    // Without autoDefault, focusing Vazgeç does not make it the button that Enter presses.
    Button2->setAutoDefault(false);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    auto* dugmeler = new QHBoxLayout;
    dugmeler->addWidget(Button1);
    dugmeler->addWidget(Button2);

    auto* duzen = new QVBoxLayout(this);
    duzen->addWidget(ust);
    duzen->addWidget(alt);
    duzen->addLayout(dugmeler);
}

void Tbakiyedegistir::eskiBakiyedenBasla(double kalan)
{
    // lround rounds to the nearest whole number, with halves away from zero: 12.5 becomes 13 and
    // 12.4 becomes 12.
    const int bakiye = static_cast<int>(std::lround(kalan));
    // A balance above the limit widens it first; for 1500 the maximum becomes 1500, so setValue
    // below is not clamped.
    adet->setMaximum(std::max(kEnCok, bakiye));
    // Balances under 1 start at 1: a remaining 0 or a negative value shows 1.
    adet->setValue(std::max(kEnAz, bakiye));
    // Selected so that typing replaces the seeded number.
    adet->selectAll();
}

// Enter in the spin box confirms the dialog; the key goes no further.
bool Tbakiyedegistir::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == adet && event->type() == QEvent::KeyPress) {
        const int tus = static_cast<QKeyEvent*>(event)->key();
        if (tus == Qt::Key_Return || tus == Qt::Key_Enter) {
            // Commits the typed text before the value is read; otherwise value would still return
            // the number held before the edit.
            adet->interpretText();
            if (adet->value() > 0)
                accept();
            // Enter is consumed here, so it never reaches the dialog's default button.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
