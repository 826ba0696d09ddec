#pragma once

#include "gecmis_ortak.h"
#include "platform/data_set.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace velmora {
class GridView;
class ServerConnection;
} // namespace velmora

// "Evrak Ayrıntısı": an invoice of the statement with its lines, header and the server's totals.
class Tayrinti_fatura : public QDialog {
    Q_OBJECT
public:
    explicit Tayrinti_fatura(QWidget* owner);

    // Loads the invoice's lines and totals on the main connection and shows the window modally.
    // When either cannot be loaded the connection message has been shown and the window is not
    // shown.
    static void Ac(QWidget* owner, velmora::ServerConnection& bagc, int carino, int idno);

    // Fits the columns, shows the totals and the header of the first line, sizes the window.
    void EnIyile();

private:
    velmora::DataSet fatura;
    velmora::DataSet alt;
    velmora::GridView* cxGrid2 = nullptr;
    QLabel* _tarih = nullptr;
    QLabel* _evrakcinsi = nullptr;
    QLabel* _saticiadi = nullptr;
    QLabel* _evrakno = nullptr;
    QLabel* _vadegun = nullptr;
    ToplamEtiketleri m_toplamlar;
    QPushButton* Kapat = nullptr;
    QPushButton* Button2 = nullptr;
};
