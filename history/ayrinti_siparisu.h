#pragma once

#include "gecmis_ortak.h"
#include "platform/data_set.h"
#include "records/kayitlar.h"
#include "rules/tekrar_siparis.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace velmora {
class GridView;
class ServerConnection;
} // namespace velmora

// "Sipariş Ayrıntısı": one previous order with its lines, money totals and footer (status,
// delivery, cargo, who placed it, both messages and the seller's note). Nothing is written back;
// "Tekrar Sipariş" closes the window and hands the order's lines to the reorder target.
class Tayrinti_siparis : public QDialog {
    Q_OBJECT
public:
    explicit Tayrinti_siparis(QWidget* owner);

    // Loads the order's lines and footer on the main connection and shows the window modally.
    // When the lines cannot be loaded the connection message has been shown and the window is
    // not shown.
    static void Ac(QWidget* owner, velmora::ServerConnection& bagc, const TSonucBilgisi& bilgi, int idno);

    // Computes and shows the totals, then fills the footer labels.
    void SepetHesapla();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Button3Click();

    velmora::DataSet sepet;
    velmora::GridView* cxGrid2 = nullptr;
    QLabel* _sipdurun = nullptr;
    QLabel* _teslimcinsi = nullptr;
    QLabel* _kargocinsi = nullptr;
    QLabel* _kargo = nullptr;
    QLabel* _veren = nullptr;
    QPlainTextEdit* _sizin = nullptr;
    QPlainTextEdit* _bizim = nullptr;
    ToplamEtiketleri m_toplamlar;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QVector<TekrarSatiri> m_tekrar; // the lines to reorder once the window has closed
    TSiparisDipAyrinti asagi;
};
