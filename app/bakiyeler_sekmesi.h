#pragma once

#include "sekme.h"

class Tbakiyesiparisler;

// The customer's open order balances: every show embeds a freshly loaded balances window, every
// hide frees it.
class BakiyelerSekmesi : public Sekme {
    Q_OBJECT
public:
    BakiyelerSekmesi(SekmeOrtami& ortam, QWidget* parent);

    void Show() override;
    void Hide() override;

private:
    Tbakiyesiparisler* benimbakiyesiparisler = nullptr;
};
