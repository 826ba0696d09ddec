#pragma once

#include <QLocale>
#include <QString>

#include <functional>

// The file type code of a downloadable document, the number of its picture in the files list,
// from the extension of its name (from the last point on, in any case):
// 4 PDF; 6 XLS, XLSX; 2 BMP, PNG, JPG; 3 DOC, DOCX; 5 PPT, PPTX; 1 MDB; 0 any other or none.
int dosyaTuru(const QString& dosyaYolu);

// The name a file the server names is saved under: only the last part of the name (both '/' and
// '\' separate folders, ':' ends a drive or a stream name), without characters no file system
// takes, blanks and points at its end, and with '_' before a device name (CON, NUL, COM1, ...).
// What is left of an empty name, "." or ".." is "belge".
QString guvenliDosyaAdi(const QString& sunucununVerdigi);

// `ad` itself when `varMi` says no file has that name, else the first free of "ad (2).uzanti",
// "ad (3).uzanti", ...
QString bosDosyaAdi(const QString& ad, const std::function<bool(const QString&)>& varMi);

// Whether the file is a document that may be opened with the program the desktop associates
// with it: pictures, text, PDF and office documents without macros. Programs, scripts, links,
// databases and unknown kinds are not opened.
bool belgeMi(const QString& dosyaAdi);

// Progress of a document download in whole percent, received × 100 / announced, truncated;
// 0 when nothing is announced.
int indirmeYuzdesi(qint64 alinan, qint64 duyurulan);

// The installer download's progress line: "Bilgi: %40,00  İndirilen: 0,39/0,98 Mb" (percent,
// received and announced mebibytes, two decimals in the locale's decimal separator). Empty when
// the length is unknown.
QString kurulumIlerlemeMetni(qint64 okunan, qint64 uzunluk, const QLocale& yerel = QLocale());

// Why a downloaded installer must not be started, or an empty text when it may: the answer is
// 200, announced its length, brought exactly that many bytes, and the SHA-256 digest it announced
// (hex, any case) is the digest of what arrived.
QString kurulumDenetimi(int durum, qint64 duyurulanBoy, qint64 alinanBoy, const QByteArray& duyurulanOzet,
                        const QByteArray& alinanOzet);
