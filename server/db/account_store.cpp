/*
 * Inserts representatives, customer accounts and users, records which user is registered on which
 * computer, and looks users up. Each method runs its statements inside Storage's write or read
 * wrapper with positional parameters.
 */
#include "storage.h"

#include "schema_session.h"

#include <QSqlQuery>

namespace velmora::server {

qint32 Storage::addRepresentative(const Representative& r)
{
    return write([&](QSqlDatabase& db) {
        return insertRow(db, QStringLiteral("saticilar"), QStringLiteral("SATICINO"), r.no,
                         {QStringLiteral("ADI"), QStringLiteral("TELEFON"), QStringLiteral("MAIL")},
                         {r.name, r.phone, r.mail});
    });
}

qint32 Storage::addCustomerAccount(const CustomerAccount& a)
{
    return write([&](QSqlDatabase& db) {
        // The 20 column names split from this text must stay in the same order as the 20 values
        // below.
        return insertRow(db, QStringLiteral("cariler"), QStringLiteral("CARINO"), a.no,
                         QStringLiteral("CARIKOD CARIADI ADRES1 ADRES2 ILCE SEHIR ULKE TEL1 TEL2 GSM FAX1 FAX2 EMAIL"
                                        " VERGIDAIRESI VERGINO YETKILI ANAGRUP ALTGRUP OZELKOD SATICINO")
                             .split(QLatin1Char(' ')),
                         {a.code,    a.name,      a.address1, a.address2,    a.district,
                          a.city,    a.country,   a.phone1,   a.phone2,      a.mobile,
                          a.fax1,    a.fax2,      a.mail,     a.taxOffice,   a.taxNumber,
                          a.contact, a.mainGroup, a.subGroup, a.specialCode, orNull(a.representative)});
    });
}

qint32 Storage::addUser(const User& u)
{
    return write([&](QSqlDatabase& db) {
        return insertRow(db, QStringLiteral("kullanicilar"), QStringLiteral("SIRANO"), u.no,
                         QStringLiteral("ADI SIFRE AKTIF MUSTERITIPI MAIL CARINO SATICINO").split(QLatin1Char(' ')),
                         {u.name, isPasswordHash(u.password) ? u.password : hashPassword(u.password), u.active, u.type,
                          u.mail, orNull(u.account), orNull(u.representative)});
    });
}

void Storage::registerInstallation(const QString& computerId, qint32 userNo)
{
    write([&](QSqlDatabase& db) {
        // Keeps one row per computer id: registering the same id again replaces the user and the
        // time instead of failing on the key.
        run(db,
            QStringLiteral("INSERT INTO kurulumlar (BILGISAYARID, KULLANICI, KAYITZAMANI) VALUES (?, ?, ?)"
                           " ON CONFLICT (BILGISAYARID) DO UPDATE SET KULLANICI = excluded.KULLANICI,"
                           " KAYITZAMANI = excluded.KAYITZAMANI"),
            {computerId, userNo, now()});
    });
}

std::optional<qint32> Storage::userNoByName(const QString& name)
{
    return read([&](QSqlDatabase& db) -> std::optional<qint32> {
        // The kullanicilar_adi index does not make names unique, so several users may match; the
        // lowest SIRANO wins, and no match gives nullopt.
        QSqlQuery q =
            run(db, QStringLiteral("SELECT SIRANO FROM kullanicilar WHERE ADI = ? ORDER BY SIRANO LIMIT 1"), {name});
        if (!q.next())
            return std::nullopt;
        return q.value(0).toInt();
    });
}

bool Storage::hasUsers()
{
    // LIMIT 1 stops at the first row, so the result is true as soon as any user exists.
    return read([](QSqlDatabase& db) { return run(db, QStringLiteral("SELECT 1 FROM kullanicilar LIMIT 1")).next(); });
}

} // namespace velmora::server
