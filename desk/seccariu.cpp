#include "seccariu.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

Tseccari::Tseccari(QWidget* parent, velmora::ServerConnection& baglanti, TSonucBilgisi& bilgi)
    : QDialog(parent)
    , bag(baglanti)
    , bilgim(bilgi)
{
    setObjectName(QStringLiteral("seccari"));
    setWindowTitle(QStringLiteral("Cari Seçimi"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(QStringLiteral("Çalışılacak cari: %1 %2").arg(bilgim.carikod(), bilgim.CariAdi()), this));
    auto* buttons = new QDialogButtonBox(this);
    auto* tamam = buttons->addButton(QStringLiteral("Tamam"), QDialogButtonBox::AcceptRole);
    tamam->setObjectName(QStringLiteral("Tamam"));
    auto* vazgec = buttons->addButton(QStringLiteral("Vazgeç"), QDialogButtonBox::RejectRole);
    vazgec->setObjectName(QStringLiteral("Vazgec"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Writes nothing: the window lists no customers, so it has no basket counts to show.
void Tseccari::SepetSayisiYaz() {}

// Shows nothing: the window has no order status board.
void Tseccari::TusSonuclari() {}
