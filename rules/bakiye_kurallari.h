#pragma once

// Rules of open order balances: the preview of a new unit price and discount, and which discount
// rates a balance's price change accepts.

#include <QVector>

// What a line costs per unit after a price change: the new price less the discount, then any
// further discounts of the line one after another; the net and the price with the line's tax,
// each rounded to two decimals.
struct FiyatOnizlemesi {
    double net = 0;
    double kdvDahil = 0;
};
FiyatOnizlemesi fiyatOnizlemesi(double fiyat, double indirimOrani, double kdvOrani,
                                const QVector<double>& sonrakiIndirimler = {});

// The display pattern of the preview: at least two digits before the decimal separator.
inline constexpr const char* kOnizlemeBicimi = "#,###,##00.00";

// A discount rate a balance may get: 0 up to, not including, 100 percent. A price may not be
// negative.
bool gecerliIndirimOrani(double oran);
bool gecerliFiyat(double fiyat);
