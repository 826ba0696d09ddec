/*
 * Puts the client proxy into effect. Each public method packs its arguments into a JSON array, in
 * catalogue order, and takes one of four private paths: cagir for plain or scalar answers, tablo
 * for tables, akis for streams and kayit for records. Every path first gets the method's Komut
 * through komut(), which links to the catalogue entry once and holds the results of the last run.
 * Results are handed out as pointers or as a TabloSonucu into that Komut, so they are released
 * when the same method runs again or when the proxy is destroyed. okunabilir turns wire decoding
 * failures into Malformed remote errors.
 */
#include "proxim.h"

#include "records/yontem_katalogu.h"
#include "wire/record.h"

#include <any>

using velmora::CallAnswer;
using velmora::RemoteError;
using velmora::RemoteStream;
using velmora::Table;
using velmora::WireError;
namespace wire = velmora::wire;

// One prepared method command and the results of its last run.
struct TServerMethods1Client::Komut {
    // Points into the static catalogue, so it never needs freeing.
    const UzakYontem* yontem = nullptr;
    // Decoded columns of the last table result; a TabloSonucu refers to this object directly.
    std::unique_ptr<velmora::ColumnTable> sutunlar;
    // Row form, built lazily by TabloSonucu::satirlar(); it starts empty after each release.
    std::unique_ptr<Table> tablo;
    // Holds a shared_ptr<R> to the last record. A shared_ptr is used because std::any accepts only
    // copyable types, which rules out unique_ptr.
    std::any kayit;
    std::unique_ptr<RemoteStream> akis;

    // Releases all four results. Any pointer or TabloSonucu handed out earlier for this method is
    // invalid after it.
    void sonuclariBirak()
    {
        akis.reset();
        tablo.reset();
        sutunlar.reset();
        kayit.reset();
    }
};

namespace {

// Takes ownership so that the caller cannot keep using the record it passed. The encoded value
// leaves, and the record is destroyed when the function returns.
QJsonValue oturumDegeri(std::unique_ptr<TSonucBilgisi> bilgi)
{
    // The argument is consumed: its JSON form goes on the wire and the object dies here.
    return velmora::encodeRecord(bilgi.get());
}

// Runs f and returns its value. Only WireError is caught and turned into a Malformed RemoteError
// with the same message; every other exception passes through unchanged.
template <class F> auto okunabilir(F&& f) -> decltype(f())
{
    try {
        return f();
    } catch (const WireError& e) {
        throw RemoteError(RemoteError::Kind::Malformed, e.message());
    }
}

} // namespace

// Builds a default record and then assigns the source over it through Kopyala, giving an
// independent copy that a consuming call can take.
std::unique_ptr<TSonucBilgisi> kopyasi(const TSonucBilgisi& kaynak)
{
    auto kopya = std::make_unique<TSonucBilgisi>();
    kopya->Kopyala(kaynak);
    return kopya;
}

TServerMethods1Client::TServerMethods1Client(velmora::ServerConnection& connection)
    : m_baglanti(connection)
{
}

TServerMethods1Client::~TServerMethods1Client() = default;

// std::map::operator[] inserts an empty slot on a method's first use. The Komut is then created
// and linked to the catalogue once, and it stays in the map for the life of the proxy. This is why
// hazirlananKomutSayisi() counts the distinct methods that have been called.
TServerMethods1Client::Komut& TServerMethods1Client::komut(const char* yontem)
{
    auto& slot = m_komutlar[QLatin1String(yontem)];
    if (!slot) {
        slot = std::make_unique<Komut>();
        slot->yontem = uzakYontemBul(QLatin1String(yontem));
        // In debug builds, stops with the method's name if it is missing from the catalogue.
        Q_ASSERT_X(slot->yontem, "TServerMethods1Client", yontem);
    }
    return *slot;
}

// Shared path for answers whose result is read straight from the CallAnswer. It checks the input
// count against the catalogue, releases the last run's results, makes the call and then rejects an
// answer with too few outputs.
CallAnswer TServerMethods1Client::cagir(const char* yontem, const QJsonArray& girdiler)
{
    Komut& k = komut(yontem);
    Q_ASSERT(k.yontem->girdiler.size() == girdiler.size());
    // Releasing before the call means that a failed call still leaves no stale result behind.
    k.sonuclariBirak(); // results of the previous run die when the method runs again
    CallAnswer cevap = m_baglanti.call(QLatin1String(yontem), girdiler);
    // Fewer outputs than the catalogue lists is an error, while extra outputs are allowed. For
    // example, OturumAc lists two outputs: an answer with one throws, and an answer with three
    // passes.
    if (cevap.outputs.size() < k.yontem->ciktilar.size())
        throw RemoteError(
            RemoteError::Kind::Malformed,
            QStringLiteral("Sunucu cevabı okunamadı: %1 çıkış parametreleri eksik").arg(QLatin1String(yontem)));
    return cevap;
}

// Builds the row table from the columns on the first request and caches it in the Komut's slot,
// through the reference. Every copy of this TabloSonucu therefore shares the same row table until
// the method runs again.
velmora::Table* TabloSonucu::satirlar() const
{
    if (!m_satirlar)
        m_satirlar = std::make_unique<velmora::Table>(m_sutunlar.toTable());
    return m_satirlar.get();
}

// Path for table results. It uses callBody and decodes the table itself, so decoding failures
// become Malformed, while connection errors keep their own type.
TabloSonucu TServerMethods1Client::tablo(const char* yontem, const QJsonArray& girdiler)
{
    Komut& k = komut(yontem);
    Q_ASSERT(k.yontem->girdiler.size() == girdiler.size());
    k.sonuclariBirak(); // the previous result goes before the new one arrives
    auto cevap =
        okunabilir([&] { return wire::decodeTableAnswer(m_baglanti.callBody(QLatin1String(yontem), girdiler)); });
    if (cevap.outputs.size() < k.yontem->ciktilar.size())
        throw RemoteError(
            RemoteError::Kind::Malformed,
            QStringLiteral("Sunucu cevabı okunamadı: %1 çıkış parametreleri eksik").arg(QLatin1String(yontem)));
    // The columns move into the Komut, and the returned TabloSonucu refers to them and to the row
    // slot that was just cleared.
    k.sutunlar = std::make_unique<velmora::ColumnTable>(std::move(cevap.table));
    return {*k.sutunlar, k.tablo};
}

// Record path: it calls, then decodes the result as R. If the decode gives nothing, it returns
// nullptr, and because cagir already released the earlier results, the Komut then holds no record.
template <class R> R* TServerMethods1Client::kayit(const char* yontem, const QJsonArray& girdiler)
{
    const CallAnswer cevap = cagir(yontem, girdiler);
    auto sonuc = okunabilir([&] { return velmora::decodeRecord<R>(cevap.result); });
    if (!sonuc)
        return nullptr;
    Komut& k = komut(yontem);
    k.kayit = std::make_shared<R>(std::move(*sonuc));
    // The cast names the same type that was stored on the line before, so std::bad_any_cast cannot
    // arise. The returned pointer lives as long as the stored shared_ptr does.
    return std::any_cast<std::shared_ptr<R>&>(k.kayit).get();
}

// Stream path: the connection fills the outputs array. The array is dereferenced without a null
// check, so every caller passes a local one.
RemoteStream* TServerMethods1Client::akis(const char* yontem, const QJsonArray& girdiler, QJsonArray* ciktilar)
{
    Komut& k = komut(yontem);
    Q_ASSERT(k.yontem->girdiler.size() == girdiler.size());
    k.sonuclariBirak();
    // The stream is stored before the output check, so if that check throws, the Komut still holds
    // the stream until the next run or until the proxy is destroyed.
    k.akis = m_baglanti.callStream(QLatin1String(yontem), girdiler, ciktilar);
    if (ciktilar->size() < k.yontem->ciktilar.size())
        throw RemoteError(
            RemoteError::Kind::Malformed,
            QStringLiteral("Sunucu cevabı okunamadı: %1 çıkış parametreleri eksik").arg(QLatin1String(yontem)));
    return k.akis.get();
}

// Session and requests.

TSonucBilgisi* TServerMethods1Client::OturumAc(const QString& idsi, const QString& kullaniciadi, const QString& sifre,
                                               QString& oturum, int& durum)
{
    // Reads the outputs and the record from one answer, so it cannot use kayit<>. Indices 0 and 1
    // are within range because cagir has already checked for at least two outputs.
    const CallAnswer cevap = cagir("OturumAc", {idsi, kullaniciadi, sifre});
    oturum = okunabilir([&] { return wire::toText(cevap.outputs.at(0), QStringLiteral("oturum")); });
    durum = okunabilir([&] { return wire::toInt32(cevap.outputs.at(1), QStringLiteral("durum")); });
    // oturum and durum are already set before this point, so a caller receives them even when the
    // record fails to decode and nullptr is returned.
    auto sonuc = okunabilir([&] { return velmora::decodeRecord<TSonucBilgisi>(cevap.result); });
    if (!sonuc)
        return nullptr;
    Komut& k = komut("OturumAc");
    k.kayit = std::make_shared<TSonucBilgisi>(std::move(*sonuc));
    return std::any_cast<std::shared_ptr<TSonucBilgisi>&>(k.kayit).get();
}

TSonucBilgisi* TServerMethods1Client::BuyukGetir(const QString& idsi)
{
    return kayit<TSonucBilgisi>("BuyukGetir", {idsi});
}

void TServerMethods1Client::CikisGonder(std::unique_ptr<TSonucBilgisi> bilgi)
{
    // The answer is ignored, since the catalogue gives this method no result.
    cagir("CikisGonder", {oturumDegeri(std::move(bilgi))});
}

namespace {
// Sixteen values in the order of the catalogue's cariIstekAlanlari(). Only their count is checked,
// so reordering them here would send fields under the wrong positions without any error.
QJsonArray cariIstekDizisi(const CariIstekAlanlari& a)
{
    return {a.idsi, a.baslik, a.firmaadi, a.adres1,  a.adres2,       a.ilce,  a.sehir, a.telefon,
            a.fax,  a.vd,     a.vn,       a.yetkili, a.kullaniciadi, a.sifre, a.mail,  a.kargoambar};
}

// The method name serves as the label in any conversion error.
int tamsayiSonuc(const CallAnswer& cevap, const char* yontem)
{
    return okunabilir([&] { return wire::toInt32(cevap.result, QLatin1String(yontem)); });
}
} // namespace

int TServerMethods1Client::MailGonserCari(const CariIstekAlanlari& alanlar)
{
    return tamsayiSonuc(cagir("MailGonserCari", cariIstekDizisi(alanlar)), "MailGonserCari");
}

TMobilCariBilgisi* TServerMethods1Client::MobilCariBilgisiGetir(int sirano, const QString& _idsi)
{
    return kayit<TMobilCariBilgisi>("MobilCariBilgisiGetir", {sirano, _idsi});
}

int TServerMethods1Client::MailGonserCariNormal(const CariIstekAlanlari& alanlar, const QString& konu)
{
    QJsonArray girdiler = cariIstekDizisi(alanlar);
    // The seventeenth value, after the sixteen account fields.
    girdiler.append(konu);
    return tamsayiSonuc(cagir("MailGonserCariNormal", girdiler), "MailGonserCariNormal");
}

// Ordering workspace.

TabloSonucu TServerMethods1Client::StokAraVelmora2(const QString& kod, std::unique_ptr<TSonucBilgisi> bilgi)
{
    // The search code comes first and the session second, as the catalogue orders them.
    return tablo("StokAraVelmora2", {kod, oturumDegeri(std::move(bilgi))});
}

RemoteStream* TServerMethods1Client::ResimVer5(int stokno, qint64& boy)
{
    QJsonArray ciktilar;
    RemoteStream* sonuc = akis("ResimVer5", {stokno}, &ciktilar);
    // Output 0 is within range because akis has already checked for at least one output.
    boy = okunabilir([&] { return wire::toInt64(ciktilar.at(0), QStringLiteral("boy")); });
    return sonuc;
}

TabloSonucu TServerMethods1Client::SepetVer2(int carino)
{
    return tablo("SepetVer2", {carino});
}

int TServerMethods1Client::SepetEkle2(std::unique_ptr<TSonucBilgisi> bilgim, int carino, int stokno,
                                      const QString& barkod, const QString& stokadi, double miktar, double kdv,
                                      double fiyat, double ind1, int verenid, int k, double ind2, double ind3,
                                      double ind4)
{
    // k fills the eleventh slot here, where SepetGuncelle2 puts _sepetsirano.
    return tamsayiSonuc(cagir("SepetEkle2", {oturumDegeri(std::move(bilgim)), carino, stokno, barkod, stokadi, miktar,
                                             kdv, fiyat, ind1, verenid, k, ind2, ind3, ind4}),
                        "SepetEkle2");
}

int TServerMethods1Client::SepetGuncelle2(std::unique_ptr<TSonucBilgisi> bilgim, int carino, int stokno,
                                          const QString& barkod, const QString& stokadi, double miktar, double kdv,
                                          double fiyat, double ind1, int verenid, int _sepetsirano, double ind2,
                                          double ind3, double ind4)
{
    return tamsayiSonuc(cagir("SepetGuncelle2", {oturumDegeri(std::move(bilgim)), carino, stokno, barkod, stokadi,
                                                 miktar, kdv, fiyat, ind1, verenid, _sepetsirano, ind2, ind3, ind4}),
                        "SepetGuncelle2");
}

int TServerMethods1Client::SepetSatirSil(std::unique_ptr<TSonucBilgisi> bilgi, int satirno, const QString& aciklamam)
{
    return tamsayiSonuc(cagir("SepetSatirSil", {oturumDegeri(std::move(bilgi)), satirno, aciklamam}), "SepetSatirSil");
}

int TServerMethods1Client::SepetHepsiniSil(std::unique_ptr<TSonucBilgisi> bilgi)
{
    return tamsayiSonuc(cagir("SepetHepsiniSil", {oturumDegeri(std::move(bilgi))}), "SepetHepsiniSil");
}

void TServerMethods1Client::SepetSecimGuncelle(int sirano, int secim)
{
    // Result ignored; the catalogue declares none.
    cagir("SepetSecimGuncelle", {sirano, secim});
}

TabloSonucu TServerMethods1Client::TeslimVer()
{
    return tablo("TeslimVer", {});
}

TabloSonucu TServerMethods1Client::KargoVer()
{
    return tablo("KargoVer", {});
}

TabloSonucu TServerMethods1Client::KargolarVer(int gn)
{
    return tablo("KargolarVer", {gn});
}

bool TServerMethods1Client::SiparisKaydet(std::unique_ptr<TSonucBilgisi> BB, int _carino, int _teslim, int _kargo,
                                          const QString& _aciklama, int _verenid, int _kargoyeni)
{
    const CallAnswer cevap = cagir(
        "SiparisKaydet", {oturumDegeri(std::move(BB)), _carino, _teslim, _kargo, _aciklama, _verenid, _kargoyeni});
    // Reads the result as a boolean rather than an integer, matching the Mantiksal kind in the
    // catalogue.
    return okunabilir([&] { return wire::toBool(cevap.result, QStringLiteral("SiparisKaydet")); });
}

// Account and order history.

TabloSonucu TServerMethods1Client::OncekiSiparisler(int carino)
{
    return tablo("OncekiSiparisler", {carino});
}

TabloSonucu TServerMethods1Client::CariEkstreVer(int carino)
{
    return tablo("CariEkstreVer", {carino});
}

TabloSonucu TServerMethods1Client::YenilerVer2(int carino)
{
    return tablo("YenilerVer2", {carino});
}

TabloSonucu TServerMethods1Client::KampanyaliVer2(int cario, int satici)
{
    return tablo("KampanyaliVer2", {cario, satici});
}

TabloSonucu TServerMethods1Client::DuyuruVer()
{
    return tablo("DuyuruVer", {});
}

TabloSonucu TServerMethods1Client::SiparisAyrintisi2(int carino, int idnosu)
{
    return tablo("SiparisAyrintisi2", {carino, idnosu});
}

TSiparisDipAyrinti* TServerMethods1Client::SiparisAytintisiDip(int carino, int siranosu)
{
    return kayit<TSiparisDipAyrinti>("SiparisAytintisiDip", {carino, siranosu});
}

TabloSonucu TServerMethods1Client::FaturaGetir(int carino, int idnosu)
{
    return tablo("FaturaGetir", {carino, idnosu});
}

TabloSonucu TServerMethods1Client::FaturaAltGetir(int idnosu)
{
    return tablo("FaturaAltGetir", {idnosu});
}

TabloSonucu TServerMethods1Client::Tahsilat(int idnosu)
{
    return tablo("Tahsilat", {idnosu});
}

TabloSonucu TServerMethods1Client::TumSiparislerVer(int carino, int stokno)
{
    return tablo("TumSiparislerVer", {carino, stokno});
}

TabloSonucu TServerMethods1Client::BakiyelerVer2(int carino)
{
    return tablo("BakiyelerVer2", {carino});
}

int TServerMethods1Client::BakiyeDuzenle(std::unique_ptr<TSonucBilgisi> k, int stokno, int sepetsirano,
                                         int siparissirano, double Adet, double Bakiye, const QString& barkod)
{
    return tamsayiSonuc(
        cagir("BakiyeDuzenle", {oturumDegeri(std::move(k)), stokno, sepetsirano, siparissirano, Adet, Bakiye, barkod}),
        "BakiyeDuzenle");
}

int TServerMethods1Client::BakiyeDegistir(std::unique_ptr<TSonucBilgisi> k, int stokno, int sepetsirano,
                                          int siparissirano, double Adet, double Bakiye, const QString& barkod)
{
    return tamsayiSonuc(
        cagir("BakiyeDegistir", {oturumDegeri(std::move(k)), stokno, sepetsirano, siparissirano, Adet, Bakiye, barkod}),
        "BakiyeDegistir");
}

int TServerMethods1Client::BakiyeFiyatDegistir(std::unique_ptr<TSonucBilgisi> k, int stokno, int sepetsirano,
                                               int siparissirano, double Adet, double Bakiye, const QString& barkod,
                                               double fiyat, double ind)
{
    // The seven balance values, followed by fiyat and ind, nine values in all.
    return tamsayiSonuc(cagir("BakiyeFiyatDegistir", {oturumDegeri(std::move(k)), stokno, sepetsirano, siparissirano,
                                                      Adet, Bakiye, barkod, fiyat, ind}),
                        "BakiyeFiyatDegistir");
}

TabloSonucu TServerMethods1Client::DosyaListesi2()
{
    return tablo("DosyaListesi2", {});
}

RemoteStream* TServerMethods1Client::BelgeIndir(int sirano, qint64& size, QString& adi)
{
    QJsonArray ciktilar;
    RemoteStream* sonuc = akis("BelgeIndir", {sirano}, &ciktilar);
    // Both outputs are read inside one okunabilir call, so a failure in either becomes Malformed.
    // If only adi fails, size has already been written.
    okunabilir([&] {
        size = wire::toInt64(ciktilar.at(0), QStringLiteral("size"));
        adi = wire::toText(ciktilar.at(1), QStringLiteral("adi"));
        return 0;
    });
    return sonuc;
}

// Representative desk and notices.

TabloSonucu TServerMethods1Client::CariAra(std::unique_ptr<TSonucBilgisi> bil, const QString& aranan)
{
    return tablo("CariAra", {oturumDegeri(std::move(bil)), aranan});
}

TabloSonucu TServerMethods1Client::CariSepetVer(std::unique_ptr<TSonucBilgisi> bil, int n)
{
    return tablo("CariSepetVer", {oturumDegeri(std::move(bil)), n});
}

int TServerMethods1Client::SepetSayisi(std::unique_ptr<TSonucBilgisi> bil)
{
    return tamsayiSonuc(cagir("SepetSayisi", {oturumDegeri(std::move(bil))}), "SepetSayisi");
}

TTusSonuclari* TServerMethods1Client::TusSonuclariVer(std::unique_ptr<TSonucBilgisi> bil)
{
    return kayit<TTusSonuclari>("TusSonuclariVer", {oturumDegeri(std::move(bil))});
}

RemoteStream* TServerMethods1Client::RaporGetir(int raporno, int bolum, int idno, int carino, const QString& saticiadi,
                                                double tarih1, double tarih2, qint64& size)
{
    QJsonArray ciktilar;
    // Seven inputs, including the two doubles tarih1 and tarih2, in catalogue order; the size
    // comes back as output 0.
    RemoteStream* sonuc = akis("RaporGetir", {raporno, bolum, idno, carino, saticiadi, tarih1, tarih2}, &ciktilar);
    size = okunabilir([&] { return wire::toInt64(ciktilar.at(0), QStringLiteral("size")); });
    return sonuc;
}

TabloSonucu TServerMethods1Client::BalonGetir(std::unique_ptr<TSonucBilgisi> bil)
{
    return tablo("BalonGetir", {oturumDegeri(std::move(bil))});
}

QString TServerMethods1Client::KayanYaziGetir()
{
    const CallAnswer cevap = cagir("KayanYaziGetir", {});
    // Text result read directly from the answer; no Komut result is kept for it.
    return okunabilir([&] { return wire::toText(cevap.result, QStringLiteral("KayanYaziGetir")); });
}

RemoteStream* TServerMethods1Client::BannerResimVer(qint64& size)
{
    QJsonArray ciktilar;
    RemoteStream* sonuc = akis("BannerResimVer", {}, &ciktilar);
    // Reads the stream's size from output 0, the only output the catalogue lists for this method.
    size = okunabilir([&] { return wire::toInt64(ciktilar.at(0), QStringLiteral("size")); });
    return sonuc;
}
