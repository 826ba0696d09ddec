#pragma once

// The data every test of the history methods reads: representatives, their customers and users,
// a small catalogue, orders with lines, invoices, a collection, announcements, files and a banner,
// served by a velmora-server with one session per user.

#include "server/server_test.h"

#include "records/kayitlar.h"
#include "remote/proxim.h"
#include "rules/day_number.h"
#include "wire/table.h"

#include <QByteArray>
#include <QDate>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>

#include <map>
#include <memory>

// A column of every row of `table`.
QVector<QVariant> column(const velmora::Table& table, const char* name);

inline double day(int y, int m, int d)
{
    return velmora::dayNumber(QDate(y, m, d));
}

// The base of the history tests: fills the database and logs the users in once per test program.
class HistoryFixture : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

protected:
    TSonucBilgisi session(const QString& computer) const;
    // A proxy on a connection logged in as the user of `computer`; a computer without a user
    // borrows the dealer's session.
    TServerMethods1Client& proxyOf(const QString& computer);
    TServerMethods1Client& proxyFor(const TSonucBilgisi& who) { return proxyOf(who.FBILGISAYARID); }
    qint32 addOrder(qint32 account, int state, const QString& time, const QString& note);
    qint32 addLine(qint32 order, int lineNo, qint32 stock, const QString& code, double quantity, double delivered,
                   double price, double ind1);
    void addBasketLine(qint32 account, qint32 stock, const QString& code);

    ServerTest m_test;
    velmora::server::Storage* m_storage = nullptr;
    velmora::ServerConnection* m_connection = nullptr; // the dealer's
    std::map<QString, std::unique_ptr<TServerMethods1Client>> m_proxies;
    qint32 m_cinar = 0, m_gunes = 0, m_deniz = 0; // Ali's two customers, Zeynep's one
    qint32 m_balata = 0, m_filtre = 0, m_disk = 0, m_eski = 0;
    qint32 m_order1 = 0, m_order2 = 0, m_order3 = 0, m_order4 = 0;
    qint32 m_line1 = 0, m_line2 = 0, m_line3 = 0;
    qint32 m_invoice = 0, m_returns = 0, m_collection = 0;
    qint32 m_priceList = 0;
    QByteArray m_priceListBytes;
    QByteArray m_banner;
    qint32 m_delivery = 1, m_cargo = 1, m_company = 0;
};
