/*
 * Keeps one process-wide reorder target and turns an order's line table into reorder lines.
 * Registering replaces the single static target, and tekrarSiparisVar and tekrarSiparisVer read it
 * on every call, so a target registered or cleared later takes effect at once.
 * siparisSatirlariniAl loads an order's detail through tabloYukle and converts it with
 * tekrarSatirlari.
 */
#include "tekrar_siparis_istegi.h"

#include "gecmis_ortak.h"
#include "platform/data_set.h"
#include "remote/proxim.h"

namespace {

TekrarSiparisHedefi& hedef()
{
    // A function-local static, built on first use and shared by every caller in the process.
    static TekrarSiparisHedefi h;
    return h;
}

} // namespace

void tekrarSiparisHedefiKur(TekrarSiparisHedefi yeni)
{
    hedef() = std::move(yeni);
}

bool tekrarSiparisVar(qint32 carino)
{
    // Both functions must be set. A default-constructed target fails here before cari is ever
    // called.
    return hedef().cari && hedef().ver && hedef().cari() == carino;
}

void tekrarSiparisVer(qint32 carino, const QVector<TekrarSatiri>& satirlar)
{
    if (tekrarSiparisVar(carino) && !satirlar.isEmpty())
        hedef().ver(satirlar);
}

QKeySequence tekrarSiparisKisayolu()
{
    return QKeySequence(Qt::CTRL | Qt::Key_R);
}

QVector<TekrarSatiri> tekrarSatirlari(const velmora::DataSet& satirlar)
{
    const int stokno = satirlar.fieldIndex(QStringLiteral("STOKNO"));
    const int barkod = satirlar.fieldIndex(QStringLiteral("BARKOD"));
    const int adi = satirlar.fieldIndex(QStringLiteral("STOKADI"));
    const int miktar = satirlar.fieldIndex(QStringLiteral("MIKTAR"));
    const int fiyat = satirlar.fieldIndex(QStringLiteral("NETBIRIMFIYAT"));
    QVector<TekrarSatiri> sonuc;
    // Rows lacking both columns could never pass the barcode and quantity filter below, so nothing
    // is read.
    if (barkod < 0 || miktar < 0)
        return sonuc;
    // A missing optional column (stock number, name or price) reads as an invalid QVariant, which
    // converts to 0 or an empty string.
    auto deger = [&](int satir, int alan) { return alan < 0 ? QVariant() : satirlar.value(satir, alan); };
    for (int satir = 0; satir < satirlar.recordCount(); ++satir) {
        TekrarSatiri s;
        s.stokno = deger(satir, stokno).toInt();
        s.barkod = deger(satir, barkod).toString().trimmed();
        s.adi = deger(satir, adi).toString();
        s.miktar = deger(satir, miktar).toDouble();
        s.netFiyat = deger(satir, fiyat).toDouble();
        // Blank barcodes and zero or negative quantities are dropped. For example, a row with
        // MIKTAR -1 is skipped.
        if (!s.barkod.isEmpty() && s.miktar > 0)
            sonuc.append(s);
    }
    return sonuc;
}

bool siparisSatirlariniAl(velmora::ServerConnection& bagc, const TSonucBilgisi& bilgi, int idno,
                          QVector<TekrarSatiri>& satirlar)
{
    velmora::DataSet veri;
    if (!tabloYukle(bagc, veri,
                    [&](TServerMethods1Client& proxy) { return proxy.SiparisAyrintisi2(bilgi.CARINO(), idno); }))
        return false;
    satirlar = tekrarSatirlari(veri);
    return true;
}
