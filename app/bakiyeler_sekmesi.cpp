/*
 * Hosts the balances window as a tab page: the constructor only gives the page a margin-free
 * layout, Show embeds a new window from Tbakiyesiparisler::Gom into that layout, and Hide deletes
 * it.
 */
#include "bakiyeler_sekmesi.h"

#include "history/bakiyesiparisleru.h"

#include <QVBoxLayout>

BakiyelerSekmesi::BakiyelerSekmesi(SekmeOrtami& ortam, QWidget* parent)
    : Sekme(ortam, "sTabbakiyeler", parent)
{
    auto* duzen = new QVBoxLayout(this);
    duzen->setContentsMargins(0, 0, 0, 0);
}

// sTabbakiyelerShow
void BakiyelerSekmesi::Show()
{
    // Hide runs first so that a repeated show deletes the previous embedded window before adding
    // the next one.
    Hide();
    benimbakiyesiparisler = Tbakiyesiparisler::Gom(this, m_ortam.bagc, m_ortam.sbilgi);
    layout()->addWidget(benimbakiyesiparisler);
}

// sTabbakiyelerHide
void BakiyelerSekmesi::Hide()
{
    delete benimbakiyesiparisler;
    benimbakiyesiparisler = nullptr;
}
