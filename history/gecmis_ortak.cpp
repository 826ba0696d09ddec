#include "gecmis_ortak.h"

#include "platform/data_set.h"
#include "platform/ui/file_dialogs.h"
#include "platform/ui/grid_export.h"
#include "platform/ui/grid_view.h"
#include "remote/proxim.h"
#include "rules/number_format.h"
#include "session/baglantiu.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

bool tabloYukle(velmora::ServerConnection& bagc, velmora::DataSet& hedef,
                const std::function<velmora::Table*(TServerMethods1Client&)>& cagri)
{
    if (!BaglantiKontrol(bagc, 1))
        return false;
    {
        TServerMethods1Client proxy(bagc);
        velmora::Table* sonuc = cagri(proxy);
        hedef.disableControls();
        hedef.assignData(std::move(*sonuc));
        hedef.enableControls();
    }
    bagc.close();
    return true;
}

void gecmisIzgarasi(velmora::GridView* grid)
{
    grid->setRowHeight(40);
    grid->setHeaderHeight(40);
    grid->setFooterVisible(true);
    grid->setIncrementalSearchEnabled(true);
}

QLabel* bilgiSatiri(QGridLayout* duzen, int sira, const char* baslik, const char* ad, QWidget* sahip)
{
    duzen->addWidget(new QLabel(QString::fromUtf8(baslik), sahip), sira, 0, Qt::AlignRight);
    auto* deger = new QLabel(sahip);
    deger->setObjectName(QLatin1String(ad));
    duzen->addWidget(deger, sira, 1);
    return deger;
}

QGroupBox* toplamGrubu(QWidget* parent, const QString& baslik, ToplamEtiketleri& etiketler)
{
    auto* grup = new QGroupBox(baslik, parent);
    auto* duzen = new QGridLayout(grup);
    auto satir = [&](int sira, const char* yazi, QLabel*& deger, const char* ad) {
        auto* b = new QLabel(QString::fromUtf8(yazi), grup);
        deger = new QLabel(tutarMetni(0), grup);
        deger->setObjectName(QLatin1String(ad));
        deger->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        deger->setMinimumWidth(110);
        duzen->addWidget(b, sira, 0, Qt::AlignRight);
        duzen->addWidget(deger, sira, 1);
    };
    satir(0, "Toplam:", etiketler.aratoplaml, "aratoplaml");
    satir(1, "İndirim Toplam:", etiketler.indiriml, "indiriml");
    satir(2, "Ara Toplam:", etiketler.nettutarl, "nettutarl");
    satir(3, "Vergi:", etiketler.vergil, "vergil");
    satir(4, "Genel Toplam:", etiketler.geneltoplaml, "geneltoplaml");
    QFont kalin = etiketler.geneltoplaml->font();
    kalin.setBold(true);
    etiketler.geneltoplaml->setFont(kalin);
    return grup;
}

void excelKaydet(QWidget* parent, const velmora::GridView& grid)
{
    const QString ad =
        velmora::askSaveFileName(parent, QStringLiteral("Excel Kaydet"), QStringLiteral("Excel (*.xls)"));
    if (ad.isEmpty())
        return;
    velmora::exportGridToXls(grid, ad);
}

QVector<SatirTutarlari> siparisSatirTutarlari(const velmora::DataSet& satirlar)
{
    QVector<SatirTutarlari> sonuc;
    const int tutar = satirlar.fieldIndex(QStringLiteral("TUTAR"));
    const int indirim = satirlar.fieldIndex(QStringLiteral("INDIRIMTUTAR"));
    const int kdv = satirlar.fieldIndex(QStringLiteral("KDV"));
    const int vergi = satirlar.fieldIndex(QStringLiteral("VERGITUTARI"));
    sonuc.reserve(satirlar.recordCount());
    for (int r = 0; r < satirlar.recordCount(); ++r) {
        SatirTutarlari s;
        s.tutar = satirlar.value(r, tutar).toDouble();
        s.indirim = satirlar.value(r, indirim).toDouble();
        s.net = velmora::IkiHaneYuvarla(s.tutar - s.indirim);
        s.vergi = satirlar.value(r, vergi).toDouble();
        s.kdvOrani = satirlar.value(r, kdv).toDouble();
        sonuc.append(s);
    }
    return sonuc;
}
