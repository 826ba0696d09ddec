#pragma once

// Reorder from the history windows: they gather the lines of an earlier order and hand them to
// the ordering window that the client registers here, so history needs none of the client's
// windows. The windows offer "Tekrar Sipariş" only while a target is registered.

#include "records/kayitlar.h"
#include "rules/tekrar_siparis.h"

#include <QKeySequence>
#include <QVector>

#include <functional>

namespace velmora {
class DataSet;
class ServerConnection;
} // namespace velmora

// Where reorders go: the customer whose basket the target fills now, and the target itself.
struct TekrarSiparisHedefi {
    std::function<qint32()> cari;
    std::function<void(const QVector<TekrarSatiri>&)> ver;
};

// Registers where reorders go; an empty target takes the registration back.
void tekrarSiparisHedefiKur(TekrarSiparisHedefi hedef);
// True when a target fills the basket of customer `carino`: an order of another customer is not
// reordered into it.
bool tekrarSiparisVar(qint32 carino);
// Hands the lines of an order of customer `carino` to the target; nothing happens without a
// target for that customer or without lines.
void tekrarSiparisVer(qint32 carino, const QVector<TekrarSatiri>& satirlar);

// The shortcut of "Tekrar Sipariş" wherever it is offered.
QKeySequence tekrarSiparisKisayolu();

// The lines of an order's line table (STOKNO, BARKOD, STOKADI, MIKTAR, NETBIRIMFIYAT), in order.
QVector<TekrarSatiri> tekrarSatirlari(const velmora::DataSet& satirlar);

// Loads the lines of order `idno` of the session's customer on `bagc`; false when the connection
// could not be made (its message has been shown).
bool siparisSatirlariniAl(velmora::ServerConnection& bagc, const TSonucBilgisi& bilgi, int idno,
                          QVector<TekrarSatiri>& satirlar);
