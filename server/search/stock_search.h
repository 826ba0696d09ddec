#pragma once

#include <QByteArray>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace velmora::server {

// The stock search behind StokAraVelmora2, with the prices of `account` (0: list prices), on a
// connection inside a transaction: the answer's table as written on the wire.
QByteArray searchStock(QSqlDatabase& db, const QString& text, qint32 account);

// The trigrams SQLite's full-text index is asked for, for several ASCII words of three letters and
// more, given how many of the `items` hold each trigram. Each word's rarest trigram when items
// holding all of those are likely few (as if the words occurred independently): the rest of a
// word's trigrams mostly come with its rarest one, and the words are checked whole on the
// candidates' text. Of those, the rarest first, and the next only while reading its list costs
// less than checking the candidates it would leave out. Otherwise, or when a count is missing,
// every trigram of every word.
QStringList searchTrigrams(const QStringList& words, const QHash<QString, qint64>& counts, qint64 items);

} // namespace velmora::server
