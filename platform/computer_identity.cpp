/*
 * Gathers machine identity values through systemHooks: disk serial, formatted MAC address,
 * computer and user names, and local IPv4 address. Any hook may be unset, and every query is
 * wrapped by safely, so a missing hook or an exception yields an empty string. BilgisayarIdAl
 * prefers the disk serial, falls back to the MAC address, and then maps two fixed ids onto a
 * third.
 */
#include "computer_identity.h"

#include "platform/system_hooks.h"

#include <QRegularExpression>

using velmora::systemHooks;

namespace {

// Any exception thrown by f, of any type, becomes an empty QString.
template <class F> QString safely(F&& f)
{
    try {
        return f();
    } catch (...) {
        return {};
    }
}

} // namespace

const QStringList& sabitBilgisayarIdleri()
{
    static const QStringList ids{QStringLiteral("VLM0000ESKI1"), QStringLiteral("VLM0000MERKEZ"),
                                 QStringLiteral("VLM0000ESKI2")};
    return ids;
}

QString DiskSeriNoAl()
{
    // A failing query gives an empty serial, as a disk that reports none.
    return safely([] { return systemHooks().diskSerial ? systemHooks().diskSerial().toUpper() : QString(); });
}

QString macAdresiBicimle(const QString& raw)
{
    // Strips every non-hex character. For example, "00:1a:2B:3c:4D:5e" gives "001a2B3c4D5e", which
    // becomes "00-1A-2B-3C-4D-5E".
    const QString digits = QString(raw).remove(QRegularExpression(QStringLiteral("[^0-9A-Fa-f]")));
    // Exactly twelve hex digits are required, and the trimmed raw text may be at most 17
    // characters (six pairs plus five separators). Longer text with extra characters is rejected.
    if (digits.size() != 12 || raw.trimmed().size() > 17)
        return {};
    QStringList pairs;
    for (int i = 0; i < 12; i += 2)
        pairs << digits.mid(i, 2).toUpper();
    return pairs.join(QLatin1Char('-'));
}

QString MacAdresiAl()
{
    return macAdresiBicimle(
        safely([] { return systemHooks().networkAddress ? systemHooks().networkAddress() : QString(); }));
}

QString BilgisayarIdAl()
{
    // Removes every whitespace character, not only those at the ends.
    QString id = safely([] { return DiskSeriNoAl().trimmed().remove(QRegularExpression(QStringLiteral("\\s"))); });
    if (id.isEmpty())
        id = safely([] { return MacAdresiAl().trimmed(); });
    const QStringList& fixed = sabitBilgisayarIdleri();
    // Entries 0 and 2 of the fixed list are reported as entry 1, so the list must have at least
    // three entries.
    if (id == fixed[0] || id == fixed[2])
        id = fixed[1];
    return id;
}

QString BilgisayarAdiAl()
{
    return safely([] { return systemHooks().computerName ? systemHooks().computerName() : QString(); });
}

QString KullaniciAdiAl()
{
    return safely([] { return systemHooks().userName ? systemHooks().userName() : QString(); });
}

QString IcIpAl()
{
    const QString address = safely([] { return systemHooks().localIPv4 ? systemHooks().localIPv4() : QString(); });
    // An empty address falls back to the loopback address.
    return address.isEmpty() ? QStringLiteral("127.0.0.1") : address;
}
