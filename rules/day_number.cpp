/*
 * Converts dates and local times to and from day numbers counted from kDayZero, with the time of
 * day as the fraction.
 */
#include "day_number.h"

#include <cmath>

namespace velmora {

namespace {

const QDate kDayZero(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;

} // namespace

double dayNumber(const QDate& date)
{
    return static_cast<double>(kDayZero.daysTo(date));
}

double dayNumber(const QDateTime& time)
{
    const QDateTime local = time.toLocalTime();
    const double days = dayNumber(local.date());
    const double fraction = local.time().msecsSinceStartOfDay() / kMsPerDay;
    // Before day zero the fraction is subtracted, so the magnitude grows with the time of day: 6
    // am on day -1 gives -1.25.
    return days < 0 ? days - fraction : days + fraction;
}

QDate dateOfDayNumber(double number)
{
    return kDayZero.addDays(static_cast<qint64>(std::trunc(number)));
}

QDateTime dateTimeOfDayNumber(double number)
{
    QDate date = dateOfDayNumber(number);
    // The fraction's magnitude is taken, so -1.25 yields six hours on the day trunc gives (-1,
    // 1899-12-29), matching how dayNumber wrote it.
    qint64 ms = std::llround(std::fabs(number - std::trunc(number)) * kMsPerDay);
    if (ms >= static_cast<qint64>(kMsPerDay)) { // rounds up to the next midnight
        date = date.addDays(1);
        ms = 0;
    }
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

} // namespace velmora
