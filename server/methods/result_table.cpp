/*
 * Turns SQL query results into typed tables for the wire, converting each cell by its declared
 * FieldType. Stored date text becomes a day number, counted in days from 1899-12-30 with the time
 * of day as the fraction, on this computer's clock. Text in the exact form
 * yyyy-MM-ddTHH:mm:ss[.zzz]Z is parsed by hand, with zone offsets cached per thread; any other
 * text goes through QDateTime. A ResultTable maps its columns to query fields by position, or by
 * name after matchNames, and then appends one converted row per record.
 */
#include "result_table.h"

#include "rules/day_number.h"
#include "wire/wire_codec.h"

#include <QDate>
#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <optional>

namespace velmora::server {

// Names are taken as Latin-1.
QVector<Column> columnsOf(std::initializer_list<std::pair<const char*, FieldType>> list)
{
    QVector<Column> out;
    out.reserve(static_cast<qsizetype>(list.size()));
    for (const auto& [name, type] : list)
        out.append({QString::fromLatin1(name), type});
    return out;
}

namespace {

constexpr qint64 kMsPerDay = 86400000;
// QDate's Julian day number of 1970-01-01, so subtracting it gives days since 1970.
constexpr qint64 kUnixEpochJulianDay = 2440588;
constexpr qint64 kDayZeroToUnixEpoch = 25569; // days from 1899-12-30 to 1970-01-01

// The two overloads let one template parse both QStringView and QByteArrayView.
char16_t unit(QChar c)
{
    return c.unicode();
}
char16_t unit(char c)
{
    // Going through unsigned char keeps bytes of 0x80 and above positive, so they fail the digit
    // test instead of wrapping around.
    return static_cast<unsigned char>(c);
}

// Reads count decimal digits starting at at; any other character gives -1. For example, "0930" at
// 0 with count 2 gives 9.
template <class Text> int digits(Text text, qsizetype at, qsizetype count)
{
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t c = unit(text[i]);
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// Milliseconds since 1970 of a stored time in its own form, yyyy-MM-ddTHH:mm:ss[.zzz]Z; nothing
// for any other text.
template <class Text> std::optional<qint64> utcMsecs(Text text)
{
    // Only lengths 20 (no milliseconds) and 24 (exactly three millisecond digits) are accepted,
    // with separators at fixed places.
    const qsizetype n = text.size();
    if ((n != 20 && n != 24) || unit(text[4]) != u'-' || unit(text[7]) != u'-' || unit(text[10]) != u'T' ||
        unit(text[13]) != u':' || unit(text[16]) != u':' || unit(text[n - 1]) != u'Z')
        return std::nullopt;
    const int year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
    int ms = 0;
    if (n == 24) {
        if (unit(text[19]) != u'.')
            return std::nullopt;
        ms = digits(text, 20, 3);
    }
    const QDate date(year, month, day);
    if (!date.isValid() || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || ms < 0)
        return std::nullopt;
    // For example, 01:00:00 on the day of 1970-01-01 gives 3,600,000.
    return (date.toJulianDay() - kUnixEpochJulianDay) * kMsPerDay + ((hour * 60 + minute) * 60 + second) * 1000 + ms;
}

// The same moment on this computer's clock, as milliseconds since 1970 of that clock. The zone's
// offset changes only on a quarter hour, so each thread keeps the offsets it has looked up by
// quarter hour.
qint64 localMsecs(qint64 utc)
{
    constexpr qint64 kSlot = 15 * 60 * 1000;
    thread_local QHash<qint64, int> offsets;
    // Floor division keeps slots continuous before 1970; for example, utc -1 falls in slot -1, not
    // slot 0.
    const qint64 slot = utc >= 0 ? utc / kSlot : (utc - kSlot + 1) / kSlot;
    auto found = offsets.constFind(slot);
    if (found == offsets.constEnd()) {
        // Clearing the cache keeps a thread's memory bounded; entries are simply looked up again
        // afterwards.
        if (offsets.size() > 100000)
            offsets.clear();
        found =
            offsets.insert(slot, QDateTime::fromMSecsSinceEpoch(slot * kSlot, Qt::UTC).toLocalTime().offsetFromUtc());
    }
    return utc + qint64(*found) * 1000;
}

qint64 floorDiv(qint64 a, qint64 b)
{
    // Rounds toward minus infinity for a positive b; for example, floorDiv(-1, 1000) is -1 and not
    // 0.
    return a >= 0 ? a / b : (a - b + 1) / b;
}

// The day number of a moment given in milliseconds since 1970 on this computer's clock.
double dayOfLocal(qint64 local)
{
    // For example, local 0 gives 25569.0 and half a day later gives 25569.5.
    const qint64 days = floorDiv(local, kMsPerDay);
    const double whole = static_cast<double>(days + kDayZeroToUnixEpoch);
    const double fraction = static_cast<double>(local - days * kMsPerDay) / static_cast<double>(kMsPerDay);
    // Below day zero the fraction is subtracted. For example, 06:00 on the day before day zero
    // gives -1.25 rather than -0.75.
    return whole < 0 ? whole - fraction : whole + fraction;
}

// HH:mm of a moment given in milliseconds since 1970 on this computer's clock.
std::array<char, 5> clockOfLocal(qint64 local)
{
    // Minutes into the local day, from 0 to 1439. For example, 570 becomes "09:30": the digits are
    // 570/600=0, 570/60%10=9, 570%60/10=3, and 0.
    const int minutes = static_cast<int>(floorDiv(local, 60000) - floorDiv(local, kMsPerDay) * 1440);
    const auto digit = [](int d) { return static_cast<char>('0' + d); };
    return {digit(minutes / 600), digit(minutes / 60 % 10), ':', digit(minutes % 60 / 10), digit(minutes % 10)};
}

} // namespace

// Empty text gives null. Ten characters are read as a date only. Then the fast UTC form is tried,
// then ISO with milliseconds, then ISO without; anything else gives null.
QVariant storedDay(const QVariant& value)
{
    const QString text = value.toString();
    if (text.isEmpty())
        return {};
    if (text.size() == 10)
        return dayNumber(QDate::fromString(text, Qt::ISODate));
    if (const auto utc = utcMsecs(QStringView(text)))
        return dayOfLocal(localMsecs(*utc));
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(text, Qt::ISODate);
    if (!time.isValid())
        return {};
    return dayNumber(time);
}

// Tries the fast form on the raw bytes first. Only otherwise does it build a QString and use the
// QVariant overload.
std::optional<double> storedDay(QByteArrayView text)
{
    if (const auto utc = utcMsecs(text))
        return dayOfLocal(localMsecs(*utc));
    const QVariant day = storedDay(QVariant(QString::fromUtf8(text)));
    return day.isNull() ? std::nullopt : std::optional<double>(day.toDouble());
}

// Gives an empty string when the text cannot be read as a date and time.
QString storedClock(const QString& text)
{
    if (const auto utc = utcMsecs(QStringView(text))) {
        const std::array<char, 5> clock = clockOfLocal(localMsecs(*utc));
        return QString::fromLatin1(clock.data(), qsizetype(clock.size()));
    }
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        return {};
    return time.toLocalTime().toString(QStringLiteral("HH:mm"));
}

// The fast path computes the local moment once for both the day and the clock. In the fallback,
// clockSize is 0 when no clock could be read.
StoredMoment storedMoment(QByteArrayView text)
{
    StoredMoment moment;
    if (const auto utc = utcMsecs(text)) {
        const qint64 local = localMsecs(*utc);
        moment.day = dayOfLocal(local);
        moment.clock = clockOfLocal(local);
        moment.clockSize = qsizetype(moment.clock.size());
        return moment;
    }
    moment.day = storedDay(text);
    const QByteArray clock = storedClock(QString::fromUtf8(text)).toLatin1();
    moment.clockSize = std::min(clock.size(), qsizetype(moment.clock.size()));
    std::copy_n(clock.constData(), moment.clockSize, moment.clock.begin());
    return moment;
}

// A null value stays null for every type. Date text that cannot be parsed also becomes null.
QVariant cellOf(const QVariant& value, FieldType type)
{
    if (value.isNull())
        return {};
    switch (type) {
    case FieldType::Int32:
        return value.toInt();
    case FieldType::Int64:
        return value.toLongLong();
    case FieldType::Double:
        return value.toDouble();
    case FieldType::Date:
        return storedDay(value);
    case FieldType::Bool:
        return value.toInt() != 0;
    case FieldType::Text:
        return value.toString();
    case FieldType::Blob:
        return value.toByteArray();
    }
    return {};
}

ResultTable::ResultTable(QVector<Column> columns)
{
    m_table.columns = std::move(columns);
}

void ResultTable::column(const QString& name, FieldType type)
{
    m_table.columns.append({name, type});
}

void ResultTable::columns(std::initializer_list<const char*> names, FieldType type)
{
    for (const char* name : names)
        column(QLatin1String(name), type);
}

// Must run after every column has been added, because it maps only the columns present at the
// time. Unmatched columns get -1, and their cells come out null.
void ResultTable::matchNames(const QSqlRecord& record)
{
    // One pass over the query's names; backwards, so the first of equal names (case-insensitive) stays.
    QHash<QString, int> byName;
    byName.reserve(record.count());
    for (int i = record.count() - 1; i >= 0; --i)
        byName.insert(record.fieldName(i).toUpper(), i);
    m_sources.clear();
    m_sources.reserve(m_table.columns.size());
    for (const Column& c : std::as_const(m_table.columns))
        m_sources.append(byName.value(c.name.toUpper(), -1));
}

QVector<QVariant> ResultTable::row(const QSqlQuery& q) const
{
    const qsizetype count = m_table.columns.size();
    QVector<QVariant> cells;
    cells.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        // Without matchNames, columns map to query fields by position, so the query must select
        // them in declared order.
        const int source = m_sources.isEmpty() ? static_cast<int>(i) : m_sources[i];
        cells.append(source < 0 ? QVariant() : cellOf(q.value(source), m_table.columns[i].type));
    }
    return cells;
}

void ResultTable::appendRows(QSqlQuery& q)
{
    while (q.next())
        m_table.rows.append(row(q));
}

void ResultTable::set(QVector<QVariant>& row, const QString& name, const QVariant& value) const
{
    // Handlers set the same few columns on every row: each name is looked up once.
    auto found = m_setIndexes.constFind(name);
    if (found == m_setIndexes.constEnd())
        found = m_setIndexes.insert(name, m_table.columnIndex(name));
    row[*found] = value;
}

Table tableFrom(QSqlQuery& q, const QVector<Column>& columns)
{
    // Uses positional mapping, since matchNames is not called.
    ResultTable t(columns);
    t.appendRows(q);
    return std::move(t.table());
}

// Turns the runtime type into the template argument. Blob columns cannot be copied cell by cell,
// so they throw StorageError.
void copyCell(json::TableWriter& out, const Rows& rows, int column, FieldType type)
{
    switch (type) {
    case FieldType::Text:
        return copyCell<FieldType::Text>(out, rows, column);
    case FieldType::Date:
        return copyCell<FieldType::Date>(out, rows, column);
    case FieldType::Int32:
        return copyCell<FieldType::Int32>(out, rows, column);
    case FieldType::Int64:
        return copyCell<FieldType::Int64>(out, rows, column);
    case FieldType::Double:
        return copyCell<FieldType::Double>(out, rows, column);
    case FieldType::Bool:
        return copyCell<FieldType::Bool>(out, rows, column);
    case FieldType::Blob:
        break;
    }
    throw StorageError(QStringLiteral("Bu sütun türü satır satır yazılamaz"));
}

CallAnswer tableAnswer(const Table& table)
{
    // The table travels as bytes from wire::writeTable, with a null JSON value beside them.
    return CallAnswer{QJsonValue::Null, {}, wire::writeTable(table)};
}

} // namespace velmora::server
