#pragma once

// Rules of a reorder: the lines of an earlier order compared with what the catalogue offers today.

#include <QString>
#include <QVector>

#include <optional>

// A line of an earlier order as a reorder takes it: the item and what was ordered at which price.
struct TekrarSatiri {
    int stokno = 0;
    QString barkod;
    QString adi;
    double miktar = 0;
    double netFiyat = 0; // the net unit price of the order
};

// The item as the catalogue has it today.
struct GuncelUrun {
    int durum = -1; // availability state, -1 unknown
    double netFiyat = 0;
    int koli = 1;
};

// What differs between the ordered line and today's item.
struct TekrarFarki {
    bool satilmiyor = false;   // the item is no longer offered
    bool stoktaYok = false;    // offered but not available today
    bool fiyatDegisti = false; // net prices differ once rounded to the cent
    double fiyatFarki = 0;     // today's net price less the ordered one, rounded to the cent
    bool koliDegisti = false;  // the ordered quantity is no multiple of today's pack
    int yeniMiktar = 0;        // the quantity that goes into the basket today

    bool farkVar() const { return satilmiyor || stoktaYok || fiyatDegisti || koliDegisti; }
};

// Compares a line of an earlier order with today's item; no item means it is no longer sold.
TekrarFarki tekrarFarki(const TekrarSatiri& satir, const std::optional<GuncelUrun>& bugun);

// The differences as the preview shows them, such as "Fiyat değişti (+12,50)", joined by ", ".
QString farkMetni(const TekrarFarki& fark);

// The lines of a reorder as a quick order list: the code and the quantity, tab separated.
QString tekrarListesi(const QVector<TekrarSatiri>& satirlar);
