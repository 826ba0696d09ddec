#pragma once

#include <QString>
#include <QVector>

// The running balance of an account statement: after each movement, in the statement's order,
// the debit (BORC) minus credit (ALACAK) so far, rounded to two decimals.

// The balance after one more movement.
double bakiyeyeEkle(double bakiye, double borc, double alacak);

// The side of a balance: "B" for debit (Borç), "A" for credit (Alacak), one blank for zero.
QString bakiyeIsareti(double bakiye);

struct EkstreHareketi {
    double borc = 0;
    double alacak = 0;
};
struct EkstreBakiyesi {
    double bakiye = 0; // BAKIYE
    QString isaret;    // D
};
// The balance and its side after each movement; a missing amount counts as 0.
QVector<EkstreBakiyesi> yuruyenBakiye(const QVector<EkstreHareketi>& hareketler);

// The document behind a statement row, by its movement type name (TURADI), compared exactly:
// "Tahsilat" or "Tediye" is a collection or payment, any other name containing "Fatura" an
// invoice, anything else has no document to show.
enum class HareketEvraki {
    Yok,
    Fatura,
    Tahsilat,
};
HareketEvraki hareketEvraki(const QString& turAdi);
