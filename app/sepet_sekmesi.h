#pragma once

#include "platform/data_set.h"
#include "rules/siparis_kurallari.h"
#include "rules/tekrar_siparis.h"
#include "sekme.h"

#include <QPointer>

class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class Thizlisiparis;

namespace velmora {
class GridView;
class RadioGroup;
} // namespace velmora

// The basket tab: the basket kept on the server with its totals, selection and deletions, the
// stock line dialog that adds or changes lines, and the order panel that sends the selected lines.
class SepetSekmesi : public Sekme {
    Q_OBJECT
public:
    SepetSekmesi(SekmeOrtami& ortam, QWidget* parent);

    // ssepetShow: the basket, then the delivery and cargo type lists.
    void Show() override;
    void kullaniciTipineUyarla(int tip);
    // True while the basket held lines at its last reload.
    bool sepettevar() const { return _sepettevar; }

    // Opens the stock line dialog for row `satir` of a stock grid's data set: an item already in
    // the basket opens its basket line, any other a new line. True when the dialog was confirmed.
    bool StokSatiriAc(SatirKaynagi kaynak, velmora::DataSet& veri, int satir);
    void SepetiYenile();
    // Opens the quick order window with the lines of an earlier order.
    void tekrarSiparisAc(const QVector<TekrarSatiri>& satirlar);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sepetIzgarasiniKur();
    QWidget* siparisPaneliniKur();

    // Basket.
    void ToplamlariHesapla();
    void SatirDuzenle(int sirano);
    void SatirEkle(const velmora::DataSet& kaynak, double miktar);
    void SatirGuncelle(int sirano, double miktar, double fiyat);
    void SecimGonder(int sirano, int secim);
    void secimleriDegistir(int secim);
    void Deitir1Click();
    void SecimDegistir1Click();
    void SatrSil1Click();
    void HepsiniSil1Click();
    void Button4Click();
    void Button5Click();
    void Button2Click();
    void cxGrid2Resize();
    void hizliSiparisAc();

    // Order.
    void TeslimKargoYukle();
    void boxkargoClick();
    void KargoFirmalariYukle(int kargoTuru);
    void kargocomboChange();
    void Button1Click();
    bool SiparisiGonder(int teslim, int kargoTuru, int kargoFirmasi);

    bool _sepettevar = false;
    velmora::DataSet sepet;
    velmora::DataSet kargo;

    velmora::GridView* cxGrid2 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* Button5 = nullptr;
    QPushButton* Button6 = nullptr; // "Hızlı Sipariş"
    QPointer<Thizlisiparis> m_hizliSiparis;
    velmora::RadioGroup* teslimbox = nullptr;
    velmora::RadioGroup* boxkargo = nullptr;
    QComboBox* kargocombo = nullptr;
    QLabel* uyarikargo = nullptr;
    QPlainTextEdit* aciklamagir = nullptr;
    QLabel* aratoplaml = nullptr;
    QLabel* indiriml = nullptr;
    QLabel* nettutarl = nullptr;
    QLabel* vergil = nullptr;
    QLabel* geneltoplaml = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
};
