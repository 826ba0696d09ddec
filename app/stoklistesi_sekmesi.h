#pragma once

#include "platform/data_set.h"
#include "sekme.h"

class QAction;
class QLineEdit;
class QMenu;
class QToolButton;

namespace velmora {
class BusyIndicator;
class GridView;
struct ColumnTable;
} // namespace velmora

// The search bar's controls that belong to the stock search; the shell lays them out.
struct AramaCubugu {
    QLineEdit* araedit;
    QToolButton* SpeedButton2; // "Ara"
    QToolButton* SpeedButton1; // "Temizle"
    velmora::BusyIndicator* gifstokara;
};

// The stock list tab: the search, the stock grid with its width rule and popup menu, and the
// stock line dialog opened from it.
class StokListesiSekmesi : public Sekme {
    Q_OBJECT
public:
    StokListesiSekmesi(SekmeOrtami& ortam, const AramaCubugu& arama, QWidget* parent);

    void AramaBaslat();
    void Temizle();
    // Another customer was chosen: the list of the previous one's prices is emptied, the caption
    // reads "0=Stok Listesi" and the tab becomes the current page.
    void cariDegisti();
    // The search call on a clone of `bagc`; false on any failure.
    static bool StokAramaYap(const velmora::ServerConnection& bagc, const TSonucBilgisi& bilgi, const QString& metin,
                             velmora::ColumnTable& sonuc);
    // The pack quantity of the basket line's item, read off the stock list; with no stock list
    // yet the line's item is searched first, which fills the list.
    int koliAdedi(const QVariant& stokno, const QString& barkod, const QString& marka);
    // The user type's columns.
    void kullaniciTipineUyarla(int tip);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void kur();
    void cxGrid1Resize();
    void S2Click();
    void S3Click();

    AramaCubugu m_arama;
    velmora::DataSet stok;
    velmora::GridView* cxGrid1 = nullptr;
    QMenu* popstok = nullptr;
    QAction* ListeyeGec1 = nullptr;
};
