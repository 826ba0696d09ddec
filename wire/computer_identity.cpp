#include "computer_identity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>

#include <arpa/inet.h>
#include <netdb.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// Gives an empty string when the file cannot be opened; otherwise only the first line, trimmed.
QString readFirstLine(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readLine()).trimmed();
}

// The first whole disk the kernel lists that is not virtual (loop, ram, zram, device mapper).
QString firstDiskSerial()
{
    const QDir block(QStringLiteral("/sys/block"));
    // Names are sorted, so "first" means alphabetical: nvme0n1 comes before sda, and sda before
    // sdb.
    QStringList disks = block.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& disk : disks) {
        if (disk.startsWith(QLatin1String("loop")) || disk.startsWith(QLatin1String("ram")) ||
            disk.startsWith(QLatin1String("zram")) || disk.startsWith(QLatin1String("dm-")) ||
            disk.startsWith(QLatin1String("sr")))
            continue;
        // Two sysfs layouts are tried for the serial, the device directory first.
        for (const QString& candidate :
             {QStringLiteral("/sys/block/%1/device/serial"), QStringLiteral("/sys/block/%1/serial")}) {
            const QString serial = readFirstLine(candidate.arg(disk));
            if (!serial.isEmpty())
                return serial;
        }
        // Only the first physical disk counts.
        if (QFileInfo::exists(QStringLiteral("/sys/block/%1/device").arg(disk)))
            return {};
    }
    // Reached when no listed name passes the filter or none has a device entry.
    return {};
}

// The first adapter that is backed by hardware (not under /sys/devices/virtual).
QString firstAdapterAddress()
{
    const QDir net(QStringLiteral("/sys/class/net"));
    for (const QString& adapter : net.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
        // The canonical path follows the class entry's link, so adapters such as lo that resolve
        // under /sys/devices/virtual are skipped.
        const QString target = QFileInfo(net.filePath(adapter)).canonicalFilePath();
        if (target.contains(QLatin1String("/virtual/")))
            continue;
        const QString address = readFirstLine(net.filePath(adapter) + QStringLiteral("/address"));
        // An all-zero address counts as no address, so the next adapter is tried.
        if (!address.isEmpty() && address != QLatin1String("00:00:00:00:00:00"))
            return address;
    }
    return {};
}

QString localAddress()
{
    char host[256] = {};
    // Passing one byte less than the buffer keeps a terminating zero even if the name is cut
    // short.
    if (gethostname(host, sizeof host - 1) != 0)
        return QStringLiteral("127.0.0.1");
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* result = nullptr;
    // Only the first IPv4 result is used; any lookup failure falls back to loopback.
    if (getaddrinfo(host, nullptr, &hints, &result) != 0 || !result)
        return QStringLiteral("127.0.0.1");
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(result->ai_addr);
    inet_ntop(AF_INET, &address->sin_addr, text, sizeof text);
    // inet_ntop has already copied the address into text, so the list can be freed first.
    freeaddrinfo(result);
    return QString::fromLatin1(text);
}

QString loginName()
{
    // The effective user's account name; the USER environment variable is used when there is no
    // passwd entry.
    if (const passwd* pw = getpwuid(geteuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

// Any exception from f becomes an empty string.
template <class F> QString safely(F&& f)
{
    try {
        return f();
    } catch (...) {
        return {};
    }
}

} // namespace

namespace velmora {

IdentitySources defaultIdentitySources()
{
    IdentitySources s;
    s.diskSerial = firstDiskSerial;
    s.networkAddress = firstAdapterAddress;
    s.computerName = [] { return QSysInfo::machineHostName(); };
    s.userName = loginName;
    s.localIPv4 = localAddress;
    return s;
}

IdentitySources& identitySources()
{
    // Built once on first use and shared, so a member a test replaces changes what every getter
    // below returns.
    static IdentitySources sources = defaultIdentitySources();
    return sources;
}

} // namespace velmora

using velmora::identitySources;

const QStringList& sabitBilgisayarIdleri()
{
    static const QStringList ids{QStringLiteral("VLM0000ESKI1"), QStringLiteral("VLM0000MERKEZ"),
                                 QStringLiteral("VLM0000ESKI2")};
    return ids;
}

QString DiskSeriNoAl()
{
    // A failing query gives an empty serial, as a disk that reports none.
    return safely([] { return identitySources().diskSerial ? identitySources().diskSerial().toUpper() : QString(); });
}

QString macAdresiBicimle(const QString& raw)
{
    // For example, "aa:bb:cc:dd:ee:ff" gives "aabbccddeeff" and then "AA-BB-CC-DD-EE-FF"; any
    // count other than 12 hex digits, or more than 17 trimmed characters, gives empty.
    const QString digits = QString(raw).remove(QRegularExpression(QStringLiteral("[^0-9A-Fa-f]")));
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
        safely([] { return identitySources().networkAddress ? identitySources().networkAddress() : QString(); }));
}

QString BilgisayarIdAl()
{
    // Blanks inside the serial go too, so "WD 12 3" becomes "WD123".
    QString id = safely([] { return DiskSeriNoAl().trimmed().remove(QRegularExpression(QStringLiteral("\\s"))); });
    if (id.isEmpty())
        id = safely([] { return MacAdresiAl().trimmed(); });
    const QStringList& fixed = sabitBilgisayarIdleri();
    // Any other identifier, empty included, passes through unchanged.
    if (id == fixed[0] || id == fixed[2])
        id = fixed[1];
    return id;
}

QString BilgisayarAdiAl()
{
    return safely([] { return identitySources().computerName ? identitySources().computerName() : QString(); });
}

QString KullaniciAdiAl()
{
    return safely([] { return identitySources().userName ? identitySources().userName() : QString(); });
}

QString IcIpAl()
{
    const QString address =
        safely([] { return identitySources().localIPv4 ? identitySources().localIPv4() : QString(); });
    // An empty answer from the source also becomes loopback.
    return address.isEmpty() ? QStringLiteral("127.0.0.1") : address;
}
