/*
 * Runs one scripted session of remote calls against a server on SQLite, then again on PostgreSQL,
 * and requires the two transcripts to match text for text. runScript fills a database with demo
 * data and a few awkward rows, starts a server process on it and logs in a dealer and a
 * representative over two connections. It records each call's answer as compact JSON through
 * tableText and recordText, with clock-written columns blanked so that only engine differences
 * remain. The test slot compares the labels first, then the answers, and prints the neighbourhood
 * of the first differing character of each mismatch.
 */
#include "server/db/ordering_data.h"
#include "server/db/storage.h"
#include "server/demo/demo_catalogue.h"
#include "server/demo/demo_data.h"
#include "server/server_process.h"
#include "server/table_cells.h"

#include "platform/server_connection.h"
#include "records/kayitlar.h"
#include "remote/proxim.h"
#include "wire/record.h"
#include "wire/wire_codec.h"

#include <QJsonDocument>
#include <QSqlQuery>
#include <QTest>

#include <functional>
#include <stdexcept>

using namespace velmora::server;

namespace {

// What one engine answered to the same calls, call by call: a label and the answer's JSON.
struct Transcript {
    // One entry per step, in call order; labels[i] names the call whose JSON is answers[i].
    QStringList labels;
    // Either the encoded answer or "error: " and the exception's text, so a failing call still
    // keeps both lists the same length.
    QStringList answers;
};

// Columns filled from the clock when a row was written (basket lines, orders, uploads).
const QStringList kStamps{QStringLiteral("TARIH"), QStringLiteral("VERILISTARIHI"), QStringLiteral("SAAT")};

// QJsonDocument serialises only objects and arrays, so the value is wrapped in a one-element
// array: a text A comes out as ["A"] and a null as [null].
QString json(const QJsonValue& value)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
}

// A table as the wire carries it, column kinds and all, with the clock's columns blanked.
QString tableText(velmora::Table table, const QStringList& stamps = {})
{
    // The table arrives by value, so blanking clears only this copy. A stamp the table lacks gives
    // column -1 and leaves every row untouched, so one list of stamps serves every table,
    // whichever of them it carries.
    for (const QString& stamp : stamps) {
        const int column = table.columnIndex(stamp);
        for (auto& row : table.rows) {
            if (column >= 0)
                row[column] = QVariant();
        }
    }
    // Encoded through the wire codec, so the text holds the column kinds as well as the values,
    // and a kind that differs between engines shows up as a difference.
    return json(velmora::wire::encodeTable(table));
}

template <class R> QString recordText(const R* record)
{
    // A null record prints as the bare word null rather than failing, so a call that answers
    // nothing can still be compared.
    return record ? json(velmora::recordFields(*record)) : QStringLiteral("null");
}

// Texts that take every path of the stock search: codes written otherwise, trigram words, short
// words one by one and as a list, Turkish letters, LIKE's wildcards taken literally, quotes.
QStringList searchTexts(Storage& storage)
{
    // Takes the item with the lowest STOKNO, an order both engines agree on; an empty catalogue
    // stops the script at once.
    const auto first = storage.read([](QSqlDatabase& db) {
        QSqlQuery q = Storage::run(db, QStringLiteral("SELECT BARKOD, OEM1 FROM stoklar ORDER BY STOKNO LIMIT 1"));
        if (!q.next())
            throw std::runtime_error("the demo catalogue is empty");
        return std::pair{q.value(0).toString(), q.value(1).toString()};
    });
    // The OEM number with its spaces turned into hyphens, a code written otherwise than it is
    // stored.
    QString oemOtherwise = first.second;
    oemOtherwise.replace(QLatin1Char(' '), QLatin1Char('-'));
    // The barcode as stored, lowercased and cut to four characters come first; the entries with %
    // and _ aim at the odd item added in runScript, whose code holds both LIKE wildcards.
    return {first.first,
            first.first.toLower(),
            first.first.left(4),
            oemOtherwise,
            QStringLiteral("FREN"),
            QStringLiteral("fren ön"),
            QStringLiteral("balata arka"),
            QStringLiteral("yağ filtresi"),
            QStringLiteral("ŞAFT"),
            QStringLiteral("a"),
            QStringLiteral("12"),
            QStringLiteral("a b c d e f g h i j k l m n o p r s"),
            QStringLiteral("PARITE-%_1"),
            QStringLiteral("PARITE_%"),
            QStringLiteral("RITE_%_1"),
            QStringLiteral("\"ÇELİK\" iğne"),
            QStringLiteral("zzzz")};
}

// Builds the demo data and a few rows with awkward values, then makes the same calls on the
// engine's server: lists, searches, a basket that is changed and ordered, balances, the history
// and the representative's desk.
Transcript runScript(TestDatabase& database)
{
    Transcript t;
    const auto storage = database.openStorage();
    // The catalogue is filled with 400 as its argument; any fill that reports failure throws,
    // which the test turns into a failure.
    if (!fillDemoData(*storage) || !fillDemoCatalogue(*storage, 400) || !fillDemoOrders(*storage))
        throw std::runtime_error("demo data not filled");
    // An item whose values strain the engines: a code holding % and _, Turkish letters, an OEM
    // number with a space, a slash and a dot, a quantity that needs every digit of a double and
    // one as small as 1e-7.
    StockItem odd;
    odd.code = QStringLiteral("PARITE-%_1");
    odd.name = QStringLiteral("Özel Çelik Şaft İğne");
    odd.oem1 = QStringLiteral("0 986/494.123");
    odd.onHand = 1234.5678901234567; // needs every digit of a double
    odd.givenOrders = 1e-7;
    odd.listPrice = 19.99;
    odd.vat = 8.5;
    odd.isNew = true;
    const qint32 oddNo = addStockItem(*storage, odd);
    // Ties the two computer identifiers used below to the demo users, so the logins on them find a
    // known computer.
    storage->registerInstallation(QStringLiteral("PARITE-B"), *storage->userNoByName(QStringLiteral("BAYI")));
    storage->registerInstallation(QStringLiteral("PARITE-T"), *storage->userNoByName(QStringLiteral("TEMSILCI")));
    const QStringList texts = searchTexts(*storage);

    ServerProcess server(database);
    if (!server.start())
        throw std::runtime_error(server.errorText().toStdString());
    // Two connections, one per user, each logged in on its own identifier; proxy speaks as the
    // dealer and asRepresentative as the representative.
    velmora::ServerConnection connection(QStringLiteral("127.0.0.1"), server.port());
    connection.open();
    const DemoCredentials dealerLogin = demoCredentials(DemoUser::Bayi);
    oturumAc(connection, QStringLiteral("PARITE-B"), dealerLogin.name, dealerLogin.password);
    TServerMethods1Client proxy(connection);
    velmora::ServerConnection representativeConnection(QStringLiteral("127.0.0.1"), server.port());
    representativeConnection.open();
    const DemoCredentials representativeLogin = demoCredentials(DemoUser::Temsilci);
    oturumAc(representativeConnection, QStringLiteral("PARITE-T"), representativeLogin.name,
             representativeLogin.password);
    TServerMethods1Client asRepresentative(representativeConnection);
    // Each call runs at once inside step, so lambdas that capture loop variables by reference see
    // the current value. An exception becomes an "error: ..." answer instead of ending the script,
    // so every later call is still compared, and the test searches for these answers afterwards.
    const auto step = [&](const QString& label, const std::function<QString()>& call) {
        t.labels << label;
        try {
            t.answers << call();
        } catch (const std::exception& e) {
            t.answers << QStringLiteral("error: %1").arg(QString::fromUtf8(e.what()));
        }
    };

    const TSonucBilgisi dealer = *proxy.BuyukGetir(QStringLiteral("PARITE-B"));
    TSonucBilgisi representative = *asRepresentative.BuyukGetir(QStringLiteral("PARITE-T"));
    // The representative's record is pointed at the dealer's account, so both users' searches
    // below are made for the same account.
    const qint32 account = dealer.FCARINO;
    representative.FCARINO = account;
    step(QStringLiteral("BuyukGetir"), [&] { return recordText(&dealer); });
    step(QStringLiteral("KayanYaziGetir"), [&] { return proxy.KayanYaziGetir(); });
    step(QStringLiteral("TeslimVer"), [&] { return tableText(*proxy.TeslimVer()); });
    step(QStringLiteral("KargoVer"), [&] { return tableText(*proxy.KargoVer()); });
    for (int kind = 1; kind <= 3; ++kind)
        step(QStringLiteral("KargolarVer %1").arg(kind), [&] { return tableText(*proxy.KargolarVer(kind)); });
    step(QStringLiteral("DuyuruVer"), [&] { return tableText(*proxy.DuyuruVer()); });
    step(QStringLiteral("DosyaListesi2"), [&] { return tableText(*proxy.DosyaListesi2(), kStamps); });
    step(QStringLiteral("YenilerVer2"), [&] { return tableText(*proxy.YenilerVer2(account)); });
    for (int type : {3, 4})
        step(QStringLiteral("KampanyaliVer2 %1").arg(type),
             [&] { return tableText(*proxy.KampanyaliVer2(account, type)); });
    step(QStringLiteral("BalonGetir"), [&] { return tableText(*proxy.BalonGetir(kopyasi(dealer))); });
    // Each text is searched twice, as dealer and as representative, and the label names both the
    // user and the text.
    for (const QString& text : texts) {
        step(QStringLiteral("StokAraVelmora2 dealer '%1'").arg(text),
             [&] { return tableText(*proxy.StokAraVelmora2(text, kopyasi(dealer))); });
        step(QStringLiteral("StokAraVelmora2 representative '%1'").arg(text),
             [&] { return tableText(*asRepresentative.StokAraVelmora2(text, kopyasi(representative))); });
    }

    // A basket: three items, one of them twice, changed, one line unselected, one removed.
    const velmora::Table found = *proxy.StokAraVelmora2(QStringLiteral("FREN"), kopyasi(dealer));
    if (found.rows.size() < 3)
        throw std::runtime_error("the search found too few items for a basket");
    // Four lines from three search hits and the odd item, which is the third line. With quantities
    // 2, 1.5, 3 and 4 added in turn, a second add of the first item with 0.25 follows.
    const QList<qint32> items{cell(found, 0, "STOKNO").toInt(), cell(found, 1, "STOKNO").toInt(), oddNo,
                              cell(found, 2, "STOKNO").toInt()};
    const QList<double> quantities{2, 1.5, 3, 4};
    for (int i = 0; i < items.size(); ++i)
        step(QStringLiteral("SepetEkle2 %1").arg(i), [&] {
            return QString::number(
                proxy.SepetEkle2(kopyasi(dealer), account, items[i], {}, {}, quantities[i], 0, 0, 0, 0, 0, 0, 0, 0));
        });
    step(QStringLiteral("SepetEkle2 again"), [&] {
        return QString::number(
            proxy.SepetEkle2(kopyasi(dealer), account, items[0], {}, {}, 0.25, 0, 0, 0, 0, 0, 0, 0, 0));
    });
    // The basket is read once and kept. line() keeps taking SIRANO from this first reading, so
    // line(1), line(2) and line(3) stay the second, third and fourth rows of that reading while
    // the basket changes.
    const velmora::Table basket = *proxy.SepetVer2(account);
    step(QStringLiteral("SepetVer2"), [&] { return tableText(basket, kStamps); });
    const auto line = [&](int row) { return cell(basket, row, "SIRANO").toInt(); };
    step(QStringLiteral("SepetGuncelle2"), [&] {
        return QString::number(
            proxy.SepetGuncelle2(kopyasi(dealer), account, items[1], {}, {}, 7.25, 0, 0, 0, 0, line(1), 0, 0, 0));
    });
    // Unselecting a line is not a step: its answer is not recorded, only its effect on the later
    // basket and orders.
    proxy.SepetSecimGuncelle(line(2), 0);
    step(QStringLiteral("SepetSatirSil"),
         [&] { return QString::number(proxy.SepetSatirSil(kopyasi(dealer), line(3), QStringLiteral("parite"))); });
    step(QStringLiteral("SepetVer2 changed"), [&] { return tableText(*proxy.SepetVer2(account), kStamps); });
    // The first row of carrier list 1 supplies the company number that both orders are sent with.
    const qint32 company = cell(*proxy.KargolarVer(1), 0, "SIRANO").toInt();
    step(QStringLiteral("SiparisKaydet"), [&] {
        return QString::number(proxy.SiparisKaydet(kopyasi(dealer), account, 1, 1, QStringLiteral("Parite siparişi"),
                                                   dealer.FSirano, company));
    });
    // Reselected before the second order.
    proxy.SepetSecimGuncelle(line(2), 1);
    step(QStringLiteral("SiparisKaydet second"), [&] {
        return QString::number(
            proxy.SiparisKaydet(kopyasi(dealer), account, 2, 1, QStringLiteral("İkinci"), dealer.FSirano, company));
    });
    step(QStringLiteral("SepetVer2 empty"), [&] { return tableText(*proxy.SepetVer2(account), kStamps); });

    // The orders as lists, details and balances, then balance changes.
    const velmora::Table orders = *proxy.OncekiSiparisler(account);
    if (orders.rows.size() < 2)
        throw std::runtime_error("the orders were not stored");
    step(QStringLiteral("OncekiSiparisler"), [&] { return tableText(orders, kStamps); });
    // Every listed order is asked for its lines and its footer record; idno is a fresh constant
    // per row, so each lambda reads its own order.
    for (int row = 0; row < orders.rows.size(); ++row) {
        const qint32 idno = cell(orders, row, "IDNO").toInt();
        step(QStringLiteral("SiparisAyrintisi2 %1").arg(row),
             [&] { return tableText(*proxy.SiparisAyrintisi2(account, idno), kStamps); });
        step(QStringLiteral("SiparisAytintisiDip %1").arg(row),
             [&] { return recordText(proxy.SiparisAytintisiDip(0, idno)); });
    }
    step(QStringLiteral("TumSiparislerVer"), [&] { return tableText(*proxy.TumSiparislerVer(account, 0), kStamps); });
    step(QStringLiteral("TumSiparislerVer item"),
         [&] { return tableText(*proxy.TumSiparislerVer(account, items[0]), kStamps); });
    const velmora::Table balances = *proxy.BakiyelerVer2(account);
    step(QStringLiteral("BakiyelerVer2"), [&] { return tableText(balances, kStamps); });
    // The balance changes run only with two balance rows; if one engine had fewer, its labels
    // would differ and the label comparison in the test would fail.
    if (balances.rows.size() >= 2) {
        const auto balanceLine = [&](int row) { return cell(balances, row, "SIRANO").toInt(); };
        step(QStringLiteral("BakiyeDegistir"), [&] {
            return QString::number(proxy.BakiyeDegistir(kopyasi(dealer), cell(balances, 0, "STOKNO").toInt(),
                                                        balanceLine(0), balanceLine(0), 1, 0.5,
                                                        cell(balances, 0, "BARKOD").toString()));
        });
        step(QStringLiteral("BakiyeDuzenle"), [&] {
            return QString::number(proxy.BakiyeDuzenle(kopyasi(dealer), cell(balances, 1, "STOKNO").toInt(),
                                                       balanceLine(1), balanceLine(1), 0, 0,
                                                       cell(balances, 1, "BARKOD").toString()));
        });
    }
    step(QStringLiteral("BakiyelerVer2 changed"), [&] { return tableText(*proxy.BakiyelerVer2(account), kStamps); });
    step(QStringLiteral("BalonGetir after orders"), [&] { return tableText(*proxy.BalonGetir(kopyasi(dealer))); });

    // The account's statement and the documents behind it.
    const velmora::Table statement = *proxy.CariEkstreVer(account);
    step(QStringLiteral("CariEkstreVer"), [&] { return tableText(statement); });
    for (int row = 0; row < statement.rows.size(); ++row) {
        const qint32 idno = cell(statement, row, "IDNO").toInt();
        const QString kind = cell(statement, row, "TURADI").toString();
        // Rows whose kind names an invoice are fetched as an invoice with its lines, and every
        // other row as a collection.
        if (kind.contains(QStringLiteral("Fatura"))) {
            step(QStringLiteral("FaturaGetir %1").arg(idno),
                 [&] { return tableText(*proxy.FaturaGetir(account, idno)); });
            step(QStringLiteral("FaturaAltGetir %1").arg(idno), [&] { return tableText(*proxy.FaturaAltGetir(idno)); });
        } else {
            step(QStringLiteral("Tahsilat %1").arg(idno), [&] { return tableText(*proxy.Tahsilat(idno)); });
        }
    }

    // The representative's desk.
    for (const QString& text : {QString(), QStringLiteral("oto"), QStringLiteral("ş"), QStringLiteral("120.0")})
        step(QStringLiteral("CariAra '%1'").arg(text),
             [&] { return tableText(*asRepresentative.CariAra(kopyasi(representative), text)); });
    // Lists 1 to 7 of the representative's baskets, each as a step of its own.
    for (int list = 1; list <= 7; ++list)
        step(QStringLiteral("CariSepetVer %1").arg(list),
             [&] { return tableText(*asRepresentative.CariSepetVer(kopyasi(representative), list)); });
    step(QStringLiteral("SepetSayisi"),
         [&] { return QString::number(asRepresentative.SepetSayisi(kopyasi(representative))); });
    step(QStringLiteral("TusSonuclariVer"),
         [&] { return recordText(asRepresentative.TusSonuclariVer(kopyasi(representative))); });
    step(QStringLiteral("MobilCariBilgisiGetir"),
         [&] { return recordText(proxy.MobilCariBilgisiGetir(0, QStringLiteral("PARITE-B"))); });
    // Only the dealer's connection is closed here; the server must then stop cleanly or the run
    // fails.
    connection.close();
    if (!server.stop())
        throw std::runtime_error("the server did not stop cleanly");
    return t;
}

} // namespace

// The same demo data and the same calls on SQLite and on PostgreSQL must give the same answers,
// column kinds and values alike, apart from the times the clock wrote.
class TestEngineParity : public QObject {
    Q_OBJECT

private slots:
    void answersAreTheSameOnBothEngines();
};

void TestEngineParity::answersAreTheSameOnBothEngines()
{
    // Both databases must be available before either script runs.
    TestDatabase postgres(TestBackend::PostgreSQL);
    VELMORA_REQUIRE_DATABASE(postgres);
    TestDatabase sqlite(TestBackend::SQLite);
    VELMORA_REQUIRE_DATABASE(sqlite);

    Transcript onSqlite;
    Transcript onPostgres;
    // SQLite runs first; runScript throws when it cannot set up or finish a run, and the message
    // ends the test.
    try {
        onSqlite = runScript(sqlite);
        onPostgres = runScript(postgres);
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }
    // Labels are compared first so that answers[i] on both sides belongs to the same call; a
    // different path through runScript shows up here.
    QCOMPARE(onPostgres.labels, onSqlite.labels);
    int differences = 0;
    for (qsizetype i = 0; i < onSqlite.answers.size(); ++i) {
        if (onSqlite.answers[i] == onPostgres.answers[i])
            continue;
        ++differences;
        // Counts the common prefix. The warning then shows up to 240 characters starting 80 before
        // it, so a difference at character 100 prints characters 20 to 259 of each answer.
        qsizetype at = 0;
        while (at < onSqlite.answers[i].size() && at < onPostgres.answers[i].size() &&
               onSqlite.answers[i][at] == onPostgres.answers[i][at])
            ++at;
        qWarning("%s differs at character %lld:\n  SQLite:     ...%s\n  PostgreSQL: ...%s",
                 qPrintable(onSqlite.labels[i]), static_cast<long long>(at),
                 qPrintable(onSqlite.answers[i].mid(qMax<qsizetype>(0, at - 80), 240)),
                 qPrintable(onPostgres.answers[i].mid(qMax<qsizetype>(0, at - 80), 240)));
    }
    // Every mismatch has been printed before the count is checked, so a failing run reports all
    // differing calls, not just the first.
    QCOMPARE(differences, 0);
    // The calls did work: no call failed, and the searches found items.
    QVERIFY2(!onSqlite.answers.join(QLatin1Char('\n')).contains(QStringLiteral("error: ")),
             qPrintable(onSqlite.answers.filter(QStringLiteral("error: ")).join(QLatin1Char('\n'))));
    // The answers matched, so checking the SQLite transcript alone covers both engines; the
    // dealer's FREN search must contain the word, so two empty results cannot pass as agreement.
    QVERIFY(onSqlite.answers.at(onSqlite.labels.indexOf(QStringLiteral("StokAraVelmora2 dealer 'FREN'")))
                .contains(QStringLiteral("FREN")));
}

QTEST_MAIN(TestEngineParity)
#include "test_engine_parity.moc"
