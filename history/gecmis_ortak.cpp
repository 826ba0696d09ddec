/*
 * Helpers the history windows build on. tabloYukle fills a data set from one server call, while
 * gecmisIzgarasi and gecmisCercevesi give the grid its look and lay the window out around it.
 * bilgiSatiri and toplamGrubu add caption and value labels, excelKaydet writes a grid to a file,
 * and siparisSatirTutarlari reads the money columns of order lines. gecmisCercevesi installs the
 * window's top-level layout, so a window calls it once, after its grid and extra widgets exist.
 */
#include "gecmis_ortak.h"

#include "platform/data_set.h"
#include "platform/ui/file_dialogs.h"
#include "platform/ui/grid_export.h"
#include "platform/ui/grid_view.h"
#include "rules/number_format.h"
#include "session/uzak_cagri.h"

#include "platform/tasks.h"

#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

bool tabloYukle(velmora::ServerConnection& bagc, velmora::DataSet& hedef,
                const std::function<velmora::Table*(TServerMethods1Client&)>& cagri)
{
    return uzakCagri(bagc, [&](TServerMethods1Client& proxy) {
        velmora::Table* sonuc = cagri(proxy);
        // Controls stay disabled while the new table is assigned, so views bound to the data set
        // see one finished change rather than each step.
        hedef.disableControls();
        hedef.assignData(std::move(*sonuc));
        hedef.enableControls();
    });
}

void gecmisIzgarasi(velmora::GridView* grid)
{
    grid->setRowHeight(40);
    grid->setHeaderHeight(40);
    grid->setFooterVisible(true);
    grid->setIncrementalSearchEnabled(true);
}

GecmisCercevesi gecmisCercevesi(QDialog* pencere, velmora::GridView* izgara, const char* kapatAdi, DugmeYeri yer,
                                const QVector<QWidget*>& ara, const QVector<AltParca>& alt)
{
    GecmisCercevesi cerceve;
    cerceve.kapat = new QPushButton(QStringLiteral("Kapat"), pencere);
    cerceve.kapat->setObjectName(QLatin1String(kapatAdi));
    cerceve.excel = new QPushButton(QStringLiteral("Excel Kaydet"), pencere);
    cerceve.excel->setObjectName(QStringLiteral("Button2"));
    QObject::connect(cerceve.kapat, &QPushButton::clicked, pencere, &QDialog::reject);
    // The lambda captures the window and grid pointers and runs the export through
    // velmora::guarded.
    QObject::connect(cerceve.excel, &QPushButton::clicked, pencere,
                     [pencere, izgara] { velmora::guarded([&] { excelKaydet(pencere, *izgara); }); });

    auto* altSira = new QHBoxLayout;
    // AltSirada ignores `alt` and leaves dugmeSutunu null. Sutunda adds the parts of `alt` in
    // order and then the button column, so the buttons close the bottom row.
    if (yer == DugmeYeri::AltSirada) {
        altSira->addStretch();
        altSira->addWidget(cerceve.excel);
        altSira->addWidget(cerceve.kapat);
    } else {
        for (const AltParca& p : alt) {
            // A part without a widget becomes free space with its stretch factor.
            if (p.parca)
                altSira->addWidget(p.parca, p.esneme);
            else
                altSira->addStretch(p.esneme);
        }
        cerceve.dugmeSutunu = new QVBoxLayout;
        cerceve.dugmeSutunu->addWidget(cerceve.kapat);
        cerceve.dugmeSutunu->addWidget(cerceve.excel);
        cerceve.dugmeSutunu->addStretch();
        altSira->addLayout(cerceve.dugmeSutunu);
    }
    // Creating the layout with `pencere` as parent installs it on the window, so the window must
    // not have a layout already. Only the grid gets stretch 1, so it takes any extra height while
    // the widgets of `ara` keep their size hint.
    auto* duzen = new QVBoxLayout(pencere);
    duzen->addWidget(izgara, 1);
    for (QWidget* w : ara)
        duzen->addWidget(w);
    duzen->addLayout(altSira);
    return cerceve;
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
    // The lambda takes the label pointer by reference, so each call fills the matching field of
    // `etiketler` that the caller later writes totals into.
    auto satir = [&](int sira, const char* yazi, QLabel*& deger, const char* ad) {
        auto* b = new QLabel(QString::fromUtf8(yazi), grup);
        // Each value label starts as tutarMetni(0) and keeps at least 110 pixels, so the column
        // does not shift as the totals grow.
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
    // An empty name, as when the save dialog is cancelled, exports nothing.
    if (ad.isEmpty())
        return;
    velmora::exportGridToXls(grid, ad);
}

QVector<SatirTutarlari> siparisSatirTutarlari(const velmora::DataSet& satirlar)
{
    QVector<SatirTutarlari> sonuc;
    // Column positions are looked up once, before the loop, and reused for every record.
    const int tutar = satirlar.fieldIndex(QStringLiteral("TUTAR"));
    const int indirim = satirlar.fieldIndex(QStringLiteral("INDIRIMTUTAR"));
    const int kdv = satirlar.fieldIndex(QStringLiteral("KDV"));
    const int vergi = satirlar.fieldIndex(QStringLiteral("VERGITUTARI"));
    sonuc.reserve(satirlar.recordCount());
    for (int r = 0; r < satirlar.recordCount(); ++r) {
        SatirTutarlari s;
        s.tutar = satirlar.value(r, tutar).toDouble();
        s.indirim = satirlar.value(r, indirim).toDouble();
        // Only the net is derived; for TUTAR 100 and INDIRIMTUTAR 15 it is IkiHaneYuvarla(85), and
        // the other values are copied as read. An empty data set gives an empty vector.
        s.net = velmora::IkiHaneYuvarla(s.tutar - s.indirim);
        s.vergi = satirlar.value(r, vergi).toDouble();
        s.kdvOrani = satirlar.value(r, kdv).toDouble();
        sonuc.append(s);
    }
    return sonuc;
}
