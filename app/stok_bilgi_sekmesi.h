#pragma once

#include "yuklenen_sekme.h"

// New stock and campaign stock: stock grids whose rows open the stock line dialog, with the
// width rule of the basket grid and a count in the caption.
class StokBilgiSekmesi : public YuklenenSekme {
    Q_OBJECT
public:
    enum class Tur {
        YeniStoklar,
        Kampanyali,
    };
    StokBilgiSekmesi(SekmeOrtami& ortam, Tur tur, velmora::BusyIndicator* gif, QWidget* parent);
    void kullaniciTipineUyarla(int tip);

protected:
    void veriGeldi() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void genislikleriAyarla();

    Tur m_tur;
};
