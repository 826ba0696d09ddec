#pragma once

#include <QDate>
#include <QDateTime>

namespace velmora {

// Dates travel as day numbers: whole days since 1899-12-30, the time of day as the fraction
// (0.25 is six in the morning). Before that day the whole part counts backwards and the fraction
// still adds the time: -1.25 is 1899-12-29, six in the morning.

double dayNumber(const QDate& date);
// The day number of a moment as the clock of this computer shows it.
double dayNumber(const QDateTime& time);

// The day a day number falls on.
QDate dateOfDayNumber(double number);
// The day and the time of day to the millisecond, in this computer's time.
QDateTime dateTimeOfDayNumber(double number);

} // namespace velmora
