/*
 * Holds what the main window's tabs share and gives them helpers over the page control, the search
 * box and the window. Also defines the base tab constructor, which names each tab.
 */
#include "sekme.h"

#include <QLineEdit>
#include <QTabWidget>

SekmeOrtami::SekmeOrtami(QWidget* pencere, TSonucBilgisi& sbilgi, velmora::ServerConnection& bagc,
                         QTabWidget* sPageControl1, QLineEdit* araedit)
    : sbilgi(sbilgi)
    , bagc(bagc)
    , m_pencere(pencere)
    , m_sayfalar(sPageControl1)
    , m_araedit(araedit)
{
}

void SekmeOrtami::sekmeBasligi(QWidget* sekme, const QString& baslik) const
{
    // For a widget that is not a page, indexOf gives -1 and setTabText changes nothing.
    m_sayfalar->setTabText(m_sayfalar->indexOf(sekme), baslik);
}

void SekmeOrtami::sekmeyeGec(QWidget* sekme) const
{
    m_sayfalar->setCurrentWidget(sekme);
}

void SekmeOrtami::aramaKutusunaDon() const
{
    // A disabled search box cannot take the focus, so the selection and focus are skipped.
    if (!m_araedit->isEnabled())
        return;
    m_araedit->selectAll();
    odakla(m_araedit);
}

void SekmeOrtami::odakla(QWidget* hedef) const
{
    m_pencere->activateWindow();
    hedef->setFocus();
}

Sekme::Sekme(SekmeOrtami& ortam, const char* ad, QWidget* parent)
    : QWidget(parent)
    , m_ortam(ortam)
{
    setObjectName(QLatin1String(ad));
}
