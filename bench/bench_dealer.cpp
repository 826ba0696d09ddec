/*
 * Sets up the benchmark dealer in storage and logs a connection in as that dealer. addBenchDealer
 * must run first, since the login needs the user and installation it registers, and the account
 * number it returns is what the benchmarks pass as the customer to basket calls.
 */
#include "bench_dealer.h"

#include "platform/server_connection.h"
#include "remote/proxim.h"
#include "server/db/storage.h"

#include <cstdio>
#include <cstdlib>

using namespace velmora;
using namespace velmora::server;

BenchDealer addBenchDealer(Storage& storage)
{
    BenchDealer dealer;
    Representative rep;
    rep.name = QStringLiteral("Kemal Aydın");
    CustomerAccount account;
    account.code = QStringLiteral("120.01.001");
    account.name = QStringLiteral("Özgür Oto Yedek Parça");
    account.representative = storage.addRepresentative(rep);
    User user;
    user.name = dealer.name;
    user.password = dealer.password;
    // user.account must be set before addUser so that the user is stored with its account; the
    // user's new id then ties the installation to the dealer's computer name.
    user.account = storage.addCustomerAccount(account);
    storage.registerInstallation(dealer.computer, storage.addUser(user));
    dealer.account = user.account;
    return dealer;
}

TSonucBilgisi logInBenchDealer(ServerConnection& connection, const BenchDealer& dealer)
{
    TServerMethods1Client proxy(connection);
    QString token;
    int outcome = 0;
    const TSonucBilgisi* session = proxy.OturumAc(dealer.computer, dealer.name, dealer.password, token, outcome);
    if (token.isEmpty() || !session) {
        std::fprintf(stderr, "login refused (%d)\n", outcome);
        std::exit(1);
    }
    connection.setSessionToken(token);
    // The record is copied into a value because the proxy that returned the pointer is a local
    // that ends with this function.
    TSonucBilgisi copy;
    copy.Kopyala(*session);
    return copy;
}
