#pragma once

#include <QSqlDatabase>

namespace velmora::server {

// The client version the settings hold, or the one built in; inside a transaction.
qint32 readClientVersion(QSqlDatabase& db);

} // namespace velmora::server
