/*
 * Computes the net and tax-inclusive preview of a balance line's new unit price, and checks the
 * price and discount rate a price change accepts.
 */
#include "bakiye_kurallari.h"

#include "number_format.h"

#include <cmath>

using velmora::IkiHaneYuvarla;

FiyatOnizlemesi fiyatOnizlemesi(double fiyat, double indirimOrani, double kdvOrani,
                                const QVector<double>& sonrakiIndirimler)
{
    double net = fiyat;
    if (indirimOrani > 0)
        net = fiyat - indirimOrani * fiyat / 100;
    for (double oran : sonrakiIndirimler)
        net *= 1 - oran / 100;
    FiyatOnizlemesi o;
    o.net = IkiHaneYuvarla(net);
    // The tax is added to the already rounded net. For example, price 100, discount 10 and tax 20
    // give 90.00 and 108.00.
    o.kdvDahil = IkiHaneYuvarla(o.net * (1 + kdvOrani / 100));
    return o;
}

bool gecerliIndirimOrani(double oran)
{
    return std::isfinite(oran) && oran >= 0 && oran < 100;
}

bool gecerliFiyat(double fiyat)
{
    return std::isfinite(fiyat) && fiyat >= 0;
}
