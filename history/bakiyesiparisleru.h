#pragma once

#include "platform/data_set.h"
#include "records/kayitlar.h"
#include "rules/tekrar_siparis.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class TServerMethods1Client;

namespace velmora {
class GridView;
class ServerConnection;
} // namespace velmora

// "Bakiye Siparişler": the open balances of a customer's orders, their totals and the footer of
// the order of the focused line; its popup menu deletes a balance, changes its quantity and, for
// the entitled user type, its price and discount. One class serves the "Bakiyeler" tab (embedded),
// the previous-orders menu (modal) and the representatives' customer reports (maximised). For the
// customer's own balances, "Tekrar Sipariş" reorders the whole order of the focused line.
class Tbakiyesiparisler : public QDialog {
    Q_OBJECT
public:
    // Where the window is opened from; each place shows its own columns.
    enum class Acan {
        BakiyelerSekmesi,
        OncekiSiparisler,
        CariSecimi,
    };

    Tbakiyesiparisler(QWidget* owner, velmora::ServerConnection& bagim, TSonucBilgisi& bilgi);
    ~Tbakiyesiparisler() override;

    // Embeds the window in `sekme`, loads it and shows it; the tab frees it when it is hidden.
    static Tbakiyesiparisler* Gom(QWidget* sekme, velmora::ServerConnection& bagim, TSonucBilgisi& bilgi);
    // The session's own balances, modal, sized by Goster.
    static void SiparisBakiyeleriniz(QWidget* owner, velmora::ServerConnection& bagim, TSonucBilgisi& bilgi);
    // The balances of the customer `carino`, maximised and modal, for a representative whose
    // session is `bilgim`; the window works on a copy of the session naming that customer.
    static void CariBakiyeleri(QWidget* owner, velmora::ServerConnection& bagim, const TSonucBilgisi& bilgim,
                               qint32 carino);

    // Columns and the "Fiyat Değiştir" item as the opener shows them for the session's user type.
    void acanaGoreAyarla(Acan acan);
    // Loads the balances, recomputes the totals and fills the footer.
    void BakiyeAlalim();
    // The screen less 100 pixels in width and 150 in height.
    void Goster();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cxGridDBTableView1FocusedRecordChanged(int satir);
    void dipDoldur();
    void toplamlariHesapla();
    void cxGrid2Resize();
    void B1Click();
    void B2Click();
    void F1Click();
    void TekrarSiparis1Click();
    // The common change call with a fresh session copy: true when the server made the change, and
    // then the list is reloaded; a refusal leaves the window as it is.
    bool degisiklikGonder(const std::function<int(TServerMethods1Client&, std::unique_ptr<TSonucBilgisi>)>& cagri);
    QVariant deger(int satir, const char* alan) const;
    // What the change calls send to name a balance line.
    struct BakiyeSatiri {
        int stokno = 0, sirano = 0, stokharNo = 0;
        double miktar = 0, kalan = 0;
        QString barkod;
    };
    BakiyeSatiri bakiyeSatiri(int satir) const;

    velmora::ServerConnection& bagim;
    TSonucBilgisi& bilgi;
    TSiparisDipAyrinti asagi;
    velmora::DataSet bakiyesepet;

    velmora::GridView* cxGrid2 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* B1 = nullptr;
    QAction* B2 = nullptr;
    QAction* F1 = nullptr;
    QAction* TekrarSiparis1 = nullptr;
    QVector<TekrarSatiri> m_tekrar; // the lines a modal window reorders once it has closed
    QLabel* _sipdurun = nullptr;
    QLabel* _teslimcinsi = nullptr;
    QLabel* _kargocinsi = nullptr;
    QLabel* _kargo = nullptr;
    QLabel* _veren = nullptr;
    QPlainTextEdit* _sizin = nullptr;
    QPlainTextEdit* _bizim = nullptr;
    QLabel* aratoplaml = nullptr;
    QLabel* indiriml = nullptr;
    QLabel* nettutarl = nullptr;
    QLabel* vergil = nullptr;
    QLabel* geneltoplaml = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
};
