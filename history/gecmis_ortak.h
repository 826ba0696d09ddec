#pragma once

// What the history windows share: loading one table on the main connection, the grid's look,
// the five money totals, the Excel export of a grid and the money of order lines.

#include "rules/siparis_kurallari.h"

#include <QString>
#include <QVector>

#include <functional>

class QGridLayout;
class QGroupBox;
class QLabel;
class QWidget;
class TServerMethods1Client;

namespace velmora {
class DataSet;
class GridView;
class ServerConnection;
struct Table;
} // namespace velmora

// Loads one table by calling pattern A: checks the connection (with the failure message), calls
// on a fresh proxy, copies the result into `hedef` with its controls disabled, closes the
// connection. False when the connection could not be made; a failed call throws.
bool tabloYukle(velmora::ServerConnection& bagc, velmora::DataSet& hedef,
                const std::function<velmora::Table*(TServerMethods1Client&)>& cagri);

// Read-only, rows and header 40 pixels high, footer on.
void gecmisIzgarasi(velmora::GridView* grid);

// A caption and value label pair in row `sira` of `duzen`; returns the value label named `ad`.
QLabel* bilgiSatiri(QGridLayout* duzen, int sira, const char* baslik, const char* ad, QWidget* sahip);

// The value labels of "Toplam:", "İndirim Toplam:", "Ara Toplam:", "Vergi:", "Genel Toplam:".
struct ToplamEtiketleri {
    QLabel* aratoplaml = nullptr;
    QLabel* indiriml = nullptr;
    QLabel* nettutarl = nullptr;
    QLabel* vergil = nullptr;
    QLabel* geneltoplaml = nullptr;
};
QGroupBox* toplamGrubu(QWidget* parent, const QString& baslik, ToplamEtiketleri& etiketler);

// "Excel Kaydet": asks for a file name and exports the whole grid to it.
void excelKaydet(QWidget* parent, const velmora::GridView& grid);

// The money of each order line (TUTAR, INDIRIMTUTAR, KDV), in data set order; the net is the
// amount less the discount, as the basket takes it.
QVector<SatirTutarlari> siparisSatirTutarlari(const velmora::DataSet& satirlar);
