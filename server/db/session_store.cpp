/*
 * Looks up who a computer id belongs to and records session events in oturum_kayitlari.
 * findSession joins the installation's user with that user's account and with a representative,
 * who is the user's own SATICINO or otherwise the account's. It fills a TSonucBilgisi from the
 * result. sessionFor runs the lookup in a read. loginRecord runs the lookup and the log insert
 * together in one writeLog call, so the record it returns is the one logged. insertSessionLog and
 * sessionLog write and read the same 22 columns in the same order.
 */
#include "settings_store.h"
#include "storage.h"

#include <QSqlQuery>

namespace velmora::server {

namespace {

std::optional<TSonucBilgisi> findSession(QSqlDatabase& db, const QString& computerId)
{
    // A representative user speaks for himself; a dealer gets his account's representative.
    Rows q = Storage::rows(db,
                           QStringLiteral("SELECT k.SIRANO, k.ADI, '', k.AKTIF, k.MUSTERITIPI, k.MAIL,"
                                          " COALESCE(c.CARINO, 0), COALESCE(c.CARIADI, ''), COALESCE(c.CARIKOD, ''),"
                                          " COALESCE(s.SATICINO, 0), COALESCE(s.ADI, ''), COALESCE(s.TELEFON, ''),"
                                          " COALESCE(s.MAIL, '')"
                                          " FROM kurulumlar i"
                                          " JOIN kullanicilar k ON k.SIRANO = i.KULLANICI"
                                          " LEFT JOIN cariler c ON c.CARINO = k.CARINO"
                                          " LEFT JOIN saticilar s ON s.SATICINO = COALESCE(k.SATICINO, c.SATICINO)"
                                          " WHERE i.BILGISAYARID = ?"),
                           {computerId});
    // Returns nullopt when no installation has this id, or when its user row is missing, because
    // the join to kullanicilar is an inner join.
    if (!q.next())
        return std::nullopt;
    // The third selected column, '', is never read. Fields the query does not supply, such as the
    // computer name and the IP fields, keep whatever TSonucBilgisi starts with.
    TSonucBilgisi r;
    r.FVarmi = true;
    r.FSirano = qint32(q.integer(0));
    r.FADI = q.string(1);
    r.FAKTIF = qint32(q.integer(3));
    r.FMusteriTipi = qint32(q.integer(4));
    r.FKullanicimail = q.string(5);
    r.FCARINO = qint32(q.integer(6));
    r.FCariAdi = q.string(7);
    r.Fcarikod = q.string(8);
    r.FSaticiNo = qint32(q.integer(9));
    r.FSaticiAdi = q.string(10);
    r.FSaticiTelefon = q.string(11);
    r.FSaticiMail = q.string(12);
    r.FBILGISAYARID = computerId;
    // The client version comes from the settings, or the built-in one when none is stored.
    r.FVersion = readClientVersion(db);
    return r;
}

void insertSessionLog(QSqlDatabase& db, const QString& event, const TSonucBilgisi& r, const QString& remoteAddress)
{
    // The bound values follow the column list one for one: CARIKOD comes before CARIADI, so
    // Fcarikod precedes FCariAdi. Reordering either list would shift every later value into the
    // wrong column.
    Storage::change(
        db,
        QStringLiteral("INSERT INTO oturum_kayitlari (OLAY, ZAMAN, UZAKADRES, VARMI, BILGISAYARID, KULLANICI,"
                       " ADI, AKTIF, MUSTERITIPI, KULLANICIMAIL, CARINO, CARIKOD, CARIADI, SATICINO, "
                       "SATICIADI,"
                       " SATICITELEFON, SATICIMAIL, BILGISAYARADI, BILGISAYARKULLANICI, DISIP, ICIP, SURUM)"
                       " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {event,
         now(),
         remoteAddress,
         r.FVarmi ? 1 : 0,
         r.FBILGISAYARID,
         r.FSirano,
         r.FADI,
         r.FAKTIF,
         r.FMusteriTipi,
         r.FKullanicimail,
         r.FCARINO,
         r.Fcarikod,
         r.FCariAdi,
         r.FSaticiNo,
         r.FSaticiAdi,
         r.FSaticiTelefon,
         r.FSaticiMail,
         r.FBilgiSayarAdi,
         r.FBilgisayarKullanici,
         r.FDisip,
         r.FIcip,
         r.FVersion});
}

} // namespace

std::optional<TSonucBilgisi> Storage::sessionFor(const QString& computerId)
{
    return read([&](QSqlDatabase& db) { return findSession(db, computerId); });
}

TSonucBilgisi Storage::loginRecord(const QString& computerId, const QString& remoteAddress)
{
    // An unknown computer id is still logged as a login, with only its id and the client version
    // set on the record.
    return writeLog([&](QSqlDatabase& db) {
        TSonucBilgisi record;
        if (const auto found = findSession(db, computerId)) {
            record = *found;
        } else {
            record.FBILGISAYARID = computerId;
            record.FVersion = readClientVersion(db);
        }
        insertSessionLog(db, QStringLiteral("giris"), record, remoteAddress);
        return record;
    });
}

void Storage::logSession(const QString& event, const TSonucBilgisi& record, const QString& remoteAddress)
{
    // Logs the record exactly as the caller passes it, with no lookup.
    writeLog([&](QSqlDatabase& db) { insertSessionLog(db, event, record, remoteAddress); });
}

QVector<SessionLogEntry> Storage::sessionLog()
{
    return read([](QSqlDatabase& db) {
        // Rows come in SIRANO order, which is insertion order for an increasing key.
        QSqlQuery q = run(db, QStringLiteral("SELECT SIRANO, OLAY, ZAMAN, UZAKADRES, VARMI, BILGISAYARID, KULLANICI,"
                                             " ADI, AKTIF, MUSTERITIPI, KULLANICIMAIL, CARINO, CARIKOD, CARIADI,"
                                             " SATICINO, SATICIADI, SATICITELEFON, SATICIMAIL, BILGISAYARADI,"
                                             " BILGISAYARKULLANICI, DISIP, ICIP, SURUM"
                                             " FROM oturum_kayitlari ORDER BY SIRANO"));
        QVector<SessionLogEntry> entries;
        while (q.next()) {
            SessionLogEntry e;
            e.no = q.value(0).toLongLong();
            e.event = q.value(1).toString();
            // A stored time in any form other than ISO with milliseconds yields an invalid
            // QDateTime.
            e.time = QDateTime::fromString(q.value(2).toString(), Qt::ISODateWithMs);
            e.remoteAddress = q.value(3).toString();
            TSonucBilgisi& r = e.record;
            // VARMI holds 1 or 0, as insertSessionLog writes it.
            r.FVarmi = q.value(4).toInt() != 0;
            r.FBILGISAYARID = q.value(5).toString();
            r.FSirano = q.value(6).toInt();
            r.FADI = q.value(7).toString();
            r.FAKTIF = q.value(8).toInt();
            r.FMusteriTipi = q.value(9).toInt();
            r.FKullanicimail = q.value(10).toString();
            r.FCARINO = q.value(11).toInt();
            r.Fcarikod = q.value(12).toString();
            r.FCariAdi = q.value(13).toString();
            r.FSaticiNo = q.value(14).toInt();
            r.FSaticiAdi = q.value(15).toString();
            r.FSaticiTelefon = q.value(16).toString();
            r.FSaticiMail = q.value(17).toString();
            r.FBilgiSayarAdi = q.value(18).toString();
            r.FBilgisayarKullanici = q.value(19).toString();
            r.FDisip = q.value(20).toString();
            r.FIcip = q.value(21).toString();
            r.FVersion = q.value(22).toInt();
            entries.append(e);
        }
        return entries;
    });
}

} // namespace velmora::server
