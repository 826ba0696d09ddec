#pragma once

#include "platform/server_connection.h"
#include "records/kayitlar.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace velmora {
class BusyIndicator;
class GifView;
class Marquee;
} // namespace velmora

class BakiyelerSekmesi;
class CariEkstreSekmesi;
class DosyalarSekmesi;
class DuyurularSekmesi;
class OncekiSiparislerSekmesi;
class Sekme;
class SekmeOrtami;
class SepetSekmesi;
class StokBilgiSekmesi;
class StokListesiSekmesi;

// The main window: header, search bar, the page control with one object per tab, the legend and
// the news line. Its creation runs the login; it becomes visible only after a successful one.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    TForm1();
    ~TForm1() override;

    // False when the login did not end with a user (the process has been asked to end).
    bool girisYapildi() const { return m_girisYapildi; }
    // The session record of the logged-in user and the connection the window works on.
    const TSonucBilgisi& oturumBilgisi() const { return sbilgi; }
    const velmora::ServerConnection& baglanti() const { return bagc; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void pencereyiKur();
    QWidget* baslikPaneliniKur();
    QWidget* aramaCubugunuKur();
    void sekmeleriKur();
    QWidget* lejantPaneliniKur();
    QWidget* haberSatiriniKur();
    void FormCreate();
    bool GirisYap();
    void kullaniciTipineUyarla();
    void baslangicGoreviniBaslat();
    void sPageControl1Change();
    // Keys that reach every step of an order without a mouse, and the list of them on F1.
    void klavyeKisayollariniKur();
    void sekmeyeKlavyeIleGec(int sira);
    void Kisayollar1Click();

    void AnaBilgiAl();
    // Notices, run by the start-up task off the user-interface thread.
    void KayanYaziYaz(const QPointer<QObject>& pencere, const velmora::ServerConnection& ana);
    void BannerREsimAl(const QPointer<QObject>& pencere, const velmora::ServerConnection& ana);
    void BalonYaz(const QPointer<QObject>& pencere, const velmora::ServerConnection& ana, const TSonucBilgisi& bilgi);

    // General menu and header buttons.
    void Button3Click();
    void M1Click();
    void N4Click();
    void SiteMenusuClick();
    void G1Click();
    void CariDegistir();
    void sekmeSayilariniYenile();
    bool FormCloseQuery();
    void CikisGonder();

    TSonucBilgisi sbilgi;
    velmora::ServerConnection bagc;
    std::unique_ptr<SekmeOrtami> m_ortam;
    bool m_girisYapildi = false;
    bool m_cikisBasladi = false;

    // Header.
    QLabel* kullanicilbl = nullptr;
    QLabel* cariadilbl = nullptr;
    QLabel* saticilbl = nullptr;
    velmora::GifView* RxGIFAnimator1 = nullptr; // the banner
    QMenu* Genelmenu = nullptr;
    QAction* SiteMenusu = nullptr;
    QAction* R1 = nullptr;

    // Search bar.
    QLineEdit* araedit = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QPushButton* musteritus = nullptr;
    velmora::BusyIndicator* gifstokara = nullptr;
    velmora::BusyIndicator* gifyeniler = nullptr;
    velmora::BusyIndicator* gifkampanyali = nullptr;
    velmora::BusyIndicator* gifduyuru = nullptr;
    velmora::BusyIndicator* gifoncekiler = nullptr;
    velmora::BusyIndicator* gifdosyalar = nullptr;
    velmora::BusyIndicator* gifekstre = nullptr;

    // Page control and its tabs.
    QTabWidget* sPageControl1 = nullptr;
    StokListesiSekmesi* sstoklistesi = nullptr;
    SepetSekmesi* ssepet = nullptr;
    OncekiSiparislerSekmesi* sonceki = nullptr;
    CariEkstreSekmesi* sccariekstre = nullptr;
    StokBilgiSekmesi* syeniler = nullptr;
    StokBilgiSekmesi* skampanyali = nullptr;
    DuyurularSekmesi* sTabSheetduyuru = nullptr;
    BakiyelerSekmesi* sTabbakiyeler = nullptr;
    DosyalarSekmesi* tabdosya = nullptr;
    QPointer<Sekme> m_gosterilen; // the tab whose show handler ran last

    // News line.
    velmora::Marquee* kayanyazi = nullptr;
};
