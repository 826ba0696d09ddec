/*
 * Declares the previous orders tab: a loaded grid tab whose menu handlers act on the focused
 * order, and the context menu that offers them.
 */
#pragma once

// The previous orders tab (sonceki).

#include "yuklenen_sekme.h"

class QMenu;

class OncekiSiparislerSekmesi : public YuklenenSekme {
    Q_OBJECT
public:
    OncekiSiparislerSekmesi(SekmeOrtami& ortam, velmora::BusyIndicator* gifoncekiler, QWidget* parent);

protected:
    void izgaraGeldi() override;

private:
    void S1Click();
    void SipariBakiyeleriniz1Click();
    void T1Click();
    void TekrarSiparis1Click();

    QMenu* poponceki = nullptr;
};
