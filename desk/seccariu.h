#pragma once

#include "platform/data_set.h"
#include "records/kayitlar.h"
#include "rules/temsilci_kurallari.h"

#include <QDialog>

#include <functional>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class TServerMethods1Client;

namespace velmora {
class GridView;
class ServerConnection;
struct Table;
} // namespace velmora

// "Cari Seçimi": the customers a representative works for. The top row is the order status board
// (basket and order-state counts; each button lists the customers concerned), below it the search;
// the grid's details panel shows the focused customer, "Seç" or a double click writes it into the
// session record, and the grid's popup menu fetches the customer reports.
class Tseccari : public QDialog {
    Q_OBJECT
public:
    // `bilgi` is the program's running session record itself: choosing a customer writes into it.
    Tseccari(QWidget* owner, velmora::ServerConnection& baglanti, TSonucBilgisi& bilgi);
    ~Tseccari() override;

    // The basket button's caption: how many customers have lines in their basket.
    void SepetSayisiYaz();
    // The captions of the six order-state buttons.
    void TusSonuclari();

    velmora::ServerConnection& bag;
    TSonucBilgisi& bilgim;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* durumPaneliniKur();
    QGroupBox* ayrintiPaneliniKur();
    void popupMenuyuKur();

    void FormShow();
    void CariListele();
    void CariSec();
    void DurumListele(int kod);
    // Replaces the list by the rows `cagri` returns, sizes the columns and focuses the first row.
    void listeyiDoldur(const std::function<velmora::Table*(TServerMethods1Client&)>& cagri);
    void sBitBtn2Click();
    void cxGrid1DBTableView1FocusedRecordChanged(int satir);

    void C1Click();
    void B1Click();
    void CariAlSatTablosuSatcl1Click();
    void CariTopluAlacakVadeleri1Click();
    void raporKomutu(RaporKomutu komut);
    void RaporIndir(qint32 raporno, qint32 carino, const QDate& tarih1, const QDate& tarih2, const QString& saticiadi);

    int odakliSatir() const; // data set row of the focused grid row, -1 when none
    QVariant odakliDeger(const char* alan) const;

    velmora::DataSet CARILER;

    QToolButton* sBitBtn2 = nullptr;
    QToolButton* sepettus = nullptr;
    QToolButton* alinditus = nullptr;
    QToolButton* onaylanditus = nullptr;
    QToolButton* goruldutus = nullptr;
    QToolButton* parcalihazirlandi = nullptr;
    QToolButton* hazirlanditus = nullptr;
    QToolButton* sevktus = nullptr;
    QLineEdit* NEdit1 = nullptr;
    velmora::GridView* cxGrid1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QMenu* PopupMenu1 = nullptr;
};
