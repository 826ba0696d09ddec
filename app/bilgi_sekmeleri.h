#pragma once

// The tabs that show lists the server prepares for the customer: previous orders, statement,
// new stock, campaign stock, announcements, balances and files. Each loads its list in the
// background when it is shown.

#include "platform/data_set.h"
#include "sekme.h"
#include "sekme_yuklemesi.h"

class QMenu;
class Tbakiyesiparisler;

namespace velmora {
class BusyIndicator;
class GridView;
} // namespace velmora

// A tab with one grid over one data set, filled by a background load: while it runs the busy
// animation moves and the grid is detached and disabled; a failed connection ends in one message.
class YuklenenSekme : public Sekme {
    Q_OBJECT
public:
    YuklenenSekme(SekmeOrtami& ortam, const char* ad, QWidget* parent, const char* gridAdi, velmora::BusyIndicator* gif,
                  SekmeYuklemesi::Yukleyici yukleyici, SekmeYuklemesi::CagriHatasi cagriHatasi);

    void Show() override;

protected:
    // On the user-interface thread when a load ends (also a failed one): `veriGeldi` before the
    // grid is attached again, `izgaraGeldi` once it is attached and enabled.
    virtual void veriGeldi() {}
    virtual void izgaraGeldi() {}
    void yukle();

    velmora::DataSet m_veri;
    velmora::GridView* m_grid = nullptr;

private:
    velmora::BusyIndicator* m_gif;
    SekmeYuklemesi* m_yukleme = nullptr;
};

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

class DuyurularSekmesi : public YuklenenSekme {
    Q_OBJECT
public:
    DuyurularSekmesi(SekmeOrtami& ortam, velmora::BusyIndicator* gifduyuru, QWidget* parent);
};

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

// The files offered for download: the list loads once per program run; a row's button streams
// the document into the desktop folder with the row's progress bar and opens it.
class DosyalarSekmesi : public YuklenenSekme {
    Q_OBJECT
public:
    DosyalarSekmesi(SekmeOrtami& ortam, velmora::BusyIndicator* gifdosyalar, QWidget* parent);

    void Show() override;

protected:
    void veriGeldi() override;
    void izgaraGeldi() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void cxGridDBTableViewdosyalarBUTTONPropertiesButtonClick(int satir);
    void BelgeIndir(int sirano);
    void ileriYaz(int sirano, int ileri);
    void kaydetVeAc(const QString& adi, const QByteArray& belge);

    bool _indirmeyapiliyormu = false;
};
