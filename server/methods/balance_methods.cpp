#include "history_methods.h"

#include "caller.h"
#include "method_table.h"
#include "order_lines.h"
#include "result_table.h"
#include "server/db/storage.h"

#include "rules/bakiye_kurallari.h"

#include <QSqlQuery>

#include <cmath>

namespace velmora::server {

namespace {

MethodAnswer BakiyelerVer2(const CallContext& call)
{
    const qint32 carino = call.int32(0);
    return call.storage().read([&](QSqlDatabase& db) {
        QSqlQuery q = Storage::run(db,
                                   kLineSelect + QStringLiteral(" WHERE o.CARINO = ? AND") + kOpenBalance +
                                       QStringLiteral(" ORDER BY o.TARIH, o.IDNO, l.SATIRNO"),
                                   {carino});
        return MethodAnswer{tableAnswer(orderLines(q))};
    });
}

// The three balance changes: the line is named by its number (sepetsirano and siparissirano
// both carry SIRANO/STOKHAR_NO of the balance row) with its barcode, and for delete and
// quantity also its stock number. Result 1: changed; 0: refused, nothing changed (the balance is
// no longer open or not the caller's to change, a discount of 100 % or more, a negative price, a
// new balance that is not above zero). A price change by another user than one of type 2: 403.
enum class BalanceChange { Delete, Quantity, Price };

MethodAnswer changeBalance(const CallContext& call, BalanceChange change)
{
    const Caller caller = callerOf(call, 0);
    const qint32 stokno = call.int32(1);
    const qint32 line = call.int32(2);
    const qint32 orderLine = call.int32(3);
    const double newBalance = call.number(5);
    const QString barkod = call.text(6);
    const QString method = QLatin1String(call.method().ad);
    if (line != orderLine)
        throw CallError::badRequest(
            QStringLiteral("%1: satır numaraları farklı (%2, %3)").arg(method).arg(line).arg(orderLine));
    const MethodAnswer refused{CallAnswer{0, {}}};
    double price = 0, discount = 0;
    if (change == BalanceChange::Price) {
        price = call.number(7);
        discount = call.number(8);
        if (caller.user.type != 2)
            throw CallError(403, QStringLiteral("Forbidden"), QStringLiteral("Fiyat değiştirme yetkiniz yok"));
        if (!gecerliFiyat(price) || !gecerliIndirimOrani(discount))
            return refused;
    }
    if (change == BalanceChange::Quantity && !(std::isfinite(newBalance) && newBalance > 0))
        return refused;

    return call.storage().write([&](QSqlDatabase& db) {
        QSqlQuery q = Storage::run(db,
                                   QStringLiteral("SELECT o.CARINO, l.STOKNO, l.BARKOD, l.BIRIMFIYAT, o.DURUM"
                                                  " FROM siparis_satirlari l JOIN siparisler o ON o.IDNO = l.IDNO"
                                                  " LEFT JOIN bakiye_degisiklikleri b ON b.SIRANO = l.SIRANO"
                                                  " WHERE l.SIRANO = ? AND") +
                                       kOpenBalance,
                                   {line});
        if (!q.next() || q.value(2).toString() != barkod ||
            (change != BalanceChange::Price && q.value(1).toInt() != stokno))
            return refused;
        const double firstPrice = q.value(3).toDouble();
        q.finish();

        Storage::run(db,
                     QStringLiteral("INSERT INTO bakiye_degisiklikleri (SIRANO, ILKFIYAT) VALUES (?, ?)"
                                    " ON CONFLICT DO NOTHING"),
                     {line, firstPrice});
        switch (change) {
        case BalanceChange::Delete:
            Storage::run(db, QStringLiteral("UPDATE bakiye_degisiklikleri SET SILINDI = 1 WHERE SIRANO = ?"), {line});
            break;
        case BalanceChange::Quantity:
            Storage::run(db, QStringLiteral("UPDATE bakiye_degisiklikleri SET KALAN = ? WHERE SIRANO = ?"),
                         {newBalance, line});
            break;
        case BalanceChange::Price:
            Storage::run(db,
                         QStringLiteral("UPDATE bakiye_degisiklikleri SET BIRIMFIYAT = ?, IND1 = ? WHERE SIRANO = ?"),
                         {price, discount, line});
            break;
        }
        Storage::run(db,
                     QStringLiteral("INSERT INTO bakiye_degisiklik_kayitlari (SIRANO, ISLEM, KULLANICI, ZAMAN, ADET,"
                                    " BAKIYE, FIYAT, INDIRIM) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                     {line, method, caller.user.user, now(), call.number(4), newBalance, price, discount});
        return MethodAnswer{CallAnswer{1, {}}};
    });
}

MethodAnswer BakiyeDuzenle(const CallContext& call)
{
    return changeBalance(call, BalanceChange::Delete);
}

MethodAnswer BakiyeDegistir(const CallContext& call)
{
    return changeBalance(call, BalanceChange::Quantity);
}

MethodAnswer BakiyeFiyatDegistir(const CallContext& call)
{
    return changeBalance(call, BalanceChange::Price);
}

// The statement in date order; BAKIYE and D carry the running balance (the client recomputes them).

} // namespace

void addBalanceMethods(MethodTable& table)
{
    table.add(QStringLiteral("BakiyelerVer2"), BakiyelerVer2);
    table.add(QStringLiteral("BakiyeDuzenle"), BakiyeDuzenle);
    table.add(QStringLiteral("BakiyeDegistir"), BakiyeDegistir);
    table.add(QStringLiteral("BakiyeFiyatDegistir"), BakiyeFiyatDegistir);
}

} // namespace velmora::server
