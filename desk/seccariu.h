#pragma once

#include "records/kayitlar.h"

#include <QDialog>

namespace velmora {
class ServerConnection;
}

// Customer selection of representatives: shows the customer the representative logged in with
// and asks to confirm it. It lists no other customers.
class Tseccari : public QDialog {
    Q_OBJECT
public:
    Tseccari(QWidget* parent, velmora::ServerConnection& baglanti, TSonucBilgisi& bilgi);

    void SepetSayisiYaz();
    void TusSonuclari();

    velmora::ServerConnection& bag;
    TSonucBilgisi& bilgim;
};
