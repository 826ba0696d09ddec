#pragma once

// Rules of the quick order: a list of codes and quantities, pasted or read from a file, split into
// lines; quantities read in Turkish or plain notation and raised to the pack quantity.

#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

// One line of a quick order as the dealer gave it.
struct HizliSatir {
    int satirNo = 0;              // line of the text, from 1
    QString girdi;                // the line as given, trimmed
    QString kod;                  // the code as given
    QString miktarMetni;          // the quantity as given
    std::optional<double> miktar; // empty when the quantity cannot be read or is not above 0
};

// The lines of a list. A line's fields are separated by a tab, else by semicolons, else by commas
// (double quotes enclose a field that holds the separator; in a line with blanks only a comma next
// to a blank or quote separates, so "KOD 1,5" keeps its decimal comma); other lines are split at
// their last blank, which leaves blanks inside the code. Blank lines are skipped, and so is a first
// line whose quantity is no number and that names a column ("Kod", "Miktar", "Adet", ...).
QVector<HizliSatir> hizliSiparisSatirlari(const QString& metin);

// A quantity in Turkish ("1.234,5") or plain ("1234.5") notation; a single dot followed by three
// digits groups thousands ("1.000" is a thousand). Empty when the text is no number above 0.
std::optional<double> miktarOku(const QString& metin);

// The quantity that goes into the basket: a fraction counts as a whole piece, then the quantity is
// raised to the next multiple of the pack quantity, as the stock line dialog does.
int hizliMiktar(double miktar, int koliAdet);

// Rows of a worksheet (cell texts) as the text of a list: cells joined by tabs, rows by line ends.
QString tabloMetni(const QVector<QStringList>& satirlar);
