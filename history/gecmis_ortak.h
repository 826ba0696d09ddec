#pragma once

// What the history windows share: loading one table on the main connection, the grid's look,
// the window's frame (grid, "Kapat", "Excel Kaydet"), the five money totals, the Excel export of
// a grid and the money of order lines.

#include "rules/siparis_kurallari.h"

#include <QString>
#include <QVector>

#include <functional>

class QDialog;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;
class TServerMethods1Client;

namespace velmora {
class DataSet;
class GridView;
class ServerConnection;
struct Table;
} // namespace velmora

// Loads one table through uzakCagri (the connection checked, with its failure message) into
// `hedef` with its controls disabled. False when the connection could not be made; a failed call
// throws.
bool tabloYukle(velmora::ServerConnection& bagc, velmora::DataSet& hedef,
                const std::function<velmora::Table*(TServerMethods1Client&)>& cagri);

// Read-only, rows and header 40 pixels high, footer on.
void gecmisIzgarasi(velmora::GridView* grid);

// Where a history window's buttons stand.
enum class DugmeYeri {
    AltSirada, // alone under the grid, at the right: "Excel Kaydet", "Kapat"
    Sutunda,   // a column closing the bottom row: "Kapat", "Excel Kaydet", then free space
};

// One part of a history window's bottom row: a widget with its stretch factor; without a widget,
// free space of that factor.
struct AltParca {
    QWidget* parca = nullptr;
    int esneme = 0;
};

struct GecmisCercevesi {
    QPushButton* kapat = nullptr;
    QPushButton* excel = nullptr;
    QVBoxLayout* dugmeSutunu = nullptr; // Sutunda: the window's own buttons go in before the space
};

// The frame of a history window, laid out on `pencere`: `izgara` takes the free height, over the
// widgets of `ara` and the bottom row of `alt`; "Kapat" (named `kapatAdi`) closes the window and
// "Excel Kaydet" (named Button2) exports the grid.
GecmisCercevesi gecmisCercevesi(QDialog* pencere, velmora::GridView* izgara, const char* kapatAdi, DugmeYeri yer,
                                const QVector<QWidget*>& ara = {}, const QVector<AltParca>& alt = {});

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
