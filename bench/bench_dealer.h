#pragma once

#include "records/kayitlar.h"

#include <QString>

namespace velmora {
class ServerConnection;
namespace server {
class Storage;
}
} // namespace velmora

// The dealer the benchmarks call as: an account with a representative, the user BAYI with the
// password 1234, registered on the computer BENCHPC.
struct BenchDealer {
    qint32 account = 0;
    QString computer = QStringLiteral("BENCHPC");
    QString name = QStringLiteral("BAYI");
    QString password = QStringLiteral("1234");
};

BenchDealer addBenchDealer(velmora::server::Storage& storage);

// Logs the open connection in as the dealer, so that its calls carry the session; returns the
// session record. Ends the program when the server refuses.
TSonucBilgisi logInBenchDealer(velmora::ServerConnection& connection, const BenchDealer& dealer);
