#pragma once

#include "method_table.h"
#include "records/kayitlar.h"
#include "rules/siparis_kurallari.h"
#include "wire/table.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

namespace velmora::server {

// The order line query without its condition; its columns are the LineField positions.
extern const QString kLineSelect;

enum LineField {
    LSirano,
    LSiparisNo,
    LCarino,
    LTarih,
    LVerilis,
    LStokno,
    LBarkod,
    LFinish,
    LOemNo,
    LOem1,
    LOem2,
    LOem3,
    LOem4,
    LUretici,
    LDigerAdi,
    LDpKod,
    LPKod,
    LMarka,
    LModel,
    LAnaGrup,
    LOzelKod,
    LStokAdi,
    LMiktar,
    LFiyat,
    LInd1,
    LInd2,
    LInd3,
    LInd4,
    LKdv,
    LVeren,
    LVerenNo,
    LTeslim,
    LKalan,
    LIdno,
    LTeslimId,
    LKargoId,
    LTeslimAdi,
    LKargoAdi,
    LAciklama,
    LCariKod,
    LCariAdi,
    LStokDurum,
    LEldeki,
    LIlkFiyat,
    LVerilenSiparis,
    LAlinanSiparis,
    LSiparisDurum,
    LNetBirimFiyat,
    LFiyatDegisti,
};

struct LineMoneyRow {
    double netUnit;
    SatirTutarlari tutarlar;
};

// Money of an order line: the net unit price stored with the order, or after a price change the
// new price less the discounts one after another.
LineMoneyRow orderLineMoney(const QSqlQuery& q);

// Columns of every list of order lines: order detail, all orders and balances.
Table orderLines(QSqlQuery& q);

// The condition of an open balance line (l: the line, o: its order, b: its balance change).
extern const QString kOpenBalance;

} // namespace velmora::server
