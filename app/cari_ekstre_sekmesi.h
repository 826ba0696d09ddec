/*
 * Declares a loaded tab that reacts when its data arrives, handles a click and holds a popup menu.
 */
#pragma once

// The account statement tab (sccariekstre).

#include "yuklenen_sekme.h"

class QMenu;

class CariEkstreSekmesi : public YuklenenSekme {
    Q_OBJECT
public:
    CariEkstreSekmesi(SekmeOrtami& ortam, velmora::BusyIndicator* gifekstre, QWidget* parent);

protected:
    void veriGeldi() override;

private:
    void H1Click();

    QMenu* popekstre = nullptr;
};
