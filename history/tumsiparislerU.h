#pragma once

#include "platform/data_set.h"
#include "records/kayitlar.h"

#include <QDialog>

#include <memory>

class QPushButton;

namespace velmora {
class GridView;
class ServerConnection;
} // namespace velmora

// "Sipariş Hareketleri": the order lines of the customer, all of them or those of one stock item.
class Ttumsiparisler : public QDialog {
    Q_OBJECT
public:
    explicit Ttumsiparisler(QWidget* owner);
    ~Ttumsiparisler() override;

    // Lists the lines of `stokno` (0: all lines) on a clone of `bagc` and shows the window modally.
    static void Ac(QWidget* owner, const velmora::ServerConnection& bagc, const TSonucBilgisi& bilgi, int stokno);

    void Getir();
    void Goster();

    TSonucBilgisi bilgi;
    int stokno = 0;
    std::unique_ptr<velmora::ServerConnection> bagim;

private:
    velmora::DataSet bakiyesepet;
    velmora::GridView* cxGrid1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
};
