/*
 * Sets up and tears down the window tests: the constructor makes Turkish the default locale, the
 * fixture server lives across the whole test, and testeBasla builds fresh hooks pointed at its
 * port, which testiBitir releases after the main window.
 */
#include "pencere_testi.h"

#include <QLocale>
#include <QTest>

PencereTesti::PencereTesti()
{
    // The program runs with the Turkish formats of its users' computers.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
}

PencereTesti::~PencereTesti() = default;

void PencereTesti::sunucuyuBaslat(const std::function<void(velmora::server::Storage&)>& doldur)
{
    m_sunucu = std::make_unique<FixtureServer>(doldur);
    VELMORA_REQUIRE_SERVER(m_sunucu);
}

void PencereTesti::testeBasla(const char* bilgisayar)
{
    m_taban = std::make_unique<GuiTestTabani>();
    m_taban->sunucuyaYonelt(m_sunucu->port());
    if (bilgisayar)
        m_taban->bilgisayarKimligi(QString::fromLatin1(bilgisayar));
}

void PencereTesti::testiBitir()
{
    m_form.reset();
    m_taban.reset();
}

void PencereTesti::sunucuyuKapat()
{
    m_sunucu.reset();
}

bool PencereTesti::bayiOlarakGir()
{
    m_form = bayiOlarakBaslat(kayit());
    if (!m_form)
        return false;
    // Notices raised while logging in are dropped, so a test sees only the messages its own steps
    // cause.
    kayit().mesajlar.clear();
    return true;
}
