#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// A text that holds only blanks and control characters (codes 0 to 32) counts as empty.
bool bosMetin(const QString& metin);

// A required field of an account or password-change request and the warning for it when empty.
struct ZorunluIstekAlani {
    QString ad;
    QString mesaj;
};

// The required fields of a request, in the order they are checked.
const QVector<ZorunluIstekAlani>& zorunluIstekAlanlari();

// The first required field (index into zorunluIstekAlanlari) whose text, given by `metin` for a
// field's name, is empty; -1 when all are filled.
int ilkBosZorunluAlan(const std::function<QString(const QString&)>& metin);

// What the mail form's check finds: both filled, or the first empty one.
enum class MailDenetimi { Tamam, BaslikBos, KonuBos };
MailDenetimi mailDenetle(const QString& baslik, const QString& konu);

// The lines of a multi-line text as an editor holds them: split at line breaks (CR LF, LF or CR);
// an empty text has no line, and a break at the very end starts no further line.
QStringList metinSatirlari(const QString& metin);
