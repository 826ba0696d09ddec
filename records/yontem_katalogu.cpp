/*
 * Builds a table of every remote method that the proxy may call, listing each method's name, its
 * input parameters in order, its output parameters and its result kind. The table is built once,
 * on first use, and is never changed after that. A lookup scans it by exact name. The proxy relies
 * on this table to check argument counts and the number of outputs that come back.
 */
#include "yontem_katalogu.h"

namespace {

// Must match TSonucBilgisi::wireType; every session parameter and the record results of OturumAc
// and BuyukGetir carry it.
constexpr const char* kSonucTipi = "baglantiu.TSonucBilgisi";

// Small helpers that build a Parametre. Every kind except a record leaves kayitTipi at its default
// of nullptr.
Parametre metin(const char* ad)
{
    return {ad, DegerTipi::Metin};
}
Parametre tamsayi(const char* ad)
{
    return {ad, DegerTipi::Tamsayi};
}
Parametre tamsayi64(const char* ad)
{
    return {ad, DegerTipi::Tamsayi64};
}
Parametre ondalik(const char* ad)
{
    return {ad, DegerTipi::Ondalik};
}
// A session-record parameter under the given name, typed with kSonucTipi.
Parametre oturum(const char* ad)
{
    return {ad, DegerTipi::Kayit, kSonucTipi};
}
// A record result: always named "Result", with the record's wire type attached.
Parametre kayit(const char* tip)
{
    return {"Result", DegerTipi::Kayit, tip};
}
// A non-record result. The kind alone decides how the proxy reads it back.
Parametre sonuc(DegerTipi tip)
{
    return {"Result", tip};
}

// Sixteen text inputs, in the same order as the members of CariIstekAlanlari and the array that
// cariIstekDizisi() builds in proxim.cpp. The proxy checks only the count, so the order must be
// kept in step by hand.
QVector<Parametre> cariIstekAlanlari()
{
    return {metin("idsi"),         metin("baslik"), metin("firmaadi"), metin("adres1"),
            metin("adres2"),       metin("ilce"),   metin("sehir"),    metin("telefon"),
            metin("fax"),          metin("vd"),     metin("vn"),       metin("yetkili"),
            metin("kullaniciadi"), metin("sifre"),  metin("mail"),     metin("kargoambar")};
}

// Fourteen inputs shared by the basket add and update calls. Only the eleventh entry (index 10)
// changes, taking the name passed in: "k" for SepetEkle2 and "_sepetsirano" for SepetGuncelle2.
QVector<Parametre> sepetSatiri(const char* onuncu)
{
    return {oturum("bilgim"),  tamsayi("carino"), tamsayi("stokno"), metin("barkod"), metin("stokadi"),
            ondalik("miktar"), ondalik("kdv"),    ondalik("fiyat"),  ondalik("ind1"), tamsayi("verenid"),
            tamsayi(onuncu),   ondalik("ind2"),   ondalik("ind3"),   ondalik("ind4")};
}

// Seven inputs starting with the session record; they are shared by the three balance-editing
// methods.
QVector<Parametre> bakiyeSatiri()
{
    return {oturum("k"),     tamsayi("stokno"), tamsayi("sepetsirano"), tamsayi("siparissirano"),
            ondalik("Adet"), ondalik("Bakiye"), metin("barkod")};
}

// Methods are appended in an order that only affects how fast uzakYontemBul finds them, since each
// name appears once.
QVector<UzakYontem> katalogYap()
{
    using T = DegerTipi;
    QVector<UzakYontem> y;
    // Session and requests.
    y.append({"BuyukGetir", {metin("idsi")}, {}, kayit(kSonucTipi)});
    // The login: the session record without its password, the session token and the outcome.
    y.append({"OturumAc",
              {metin("idsi"), metin("kullaniciadi"), metin("sifre")},
              {metin("oturum"), tamsayi("durum")},
              kayit(kSonucTipi)});
    // No inputs besides the session and no result; the proxy ignores the answer's result.
    y.append({"CikisGonder", {oturum("bilgi")}, {}, sonuc(T::Yok)});
    y.append({"MailGonserCari", cariIstekAlanlari(), {}, sonuc(T::Tamsayi)});
    y.append(
        {"MobilCariBilgisiGetir", {tamsayi("sirano"), metin("_idsi")}, {}, kayit("mobilstokunit.TMobilCariBilgisi")});
    // MailGonserCariNormal takes the sixteen account fields plus "konu", seventeen inputs in all.
    auto normal = cariIstekAlanlari();
    normal.append(metin("konu"));
    y.append({"MailGonserCariNormal", normal, {}, sonuc(T::Tamsayi)});
    // Ordering workspace.
    y.append({"StokAraVelmora2", {metin("kod"), oturum("bilgi")}, {}, sonuc(T::Paket)});
    // Besides the stream result, it has one 64-bit output, "boy", which the proxy reads as output
    // 0.
    y.append({"ResimVer5", {tamsayi("stokno")}, {tamsayi64("boy")}, sonuc(T::Akis)});
    y.append({"SepetVer2", {tamsayi("carino")}, {}, sonuc(T::Paket)});
    // Both basket calls use the same fourteen-slot layout and differ only in the name of the
    // eleventh slot.
    y.append({"SepetEkle2", sepetSatiri("k"), {}, sonuc(T::Tamsayi)});
    y.append({"SepetGuncelle2", sepetSatiri("_sepetsirano"), {}, sonuc(T::Tamsayi)});
    y.append({"SepetSatirSil", {oturum("bilgi"), tamsayi("satirno"), metin("aciklamam")}, {}, sonuc(T::Tamsayi)});
    y.append({"SepetHepsiniSil", {oturum("bilgi")}, {}, sonuc(T::Tamsayi)});
    // Declared with no result, so the proxy discards whatever comes back.
    y.append({"SepetSecimGuncelle", {tamsayi("sirano"), tamsayi("secim")}, {}, sonuc(T::Yok)});
    // Okuyucu results have the proxy decode a table from the answer body, just like Paket results.
    y.append({"TeslimVer", {}, {}, sonuc(T::Okuyucu)});
    y.append({"KargoVer", {}, {}, sonuc(T::Okuyucu)});
    y.append({"KargolarVer", {tamsayi("gn")}, {}, sonuc(T::Okuyucu)});
    y.append({"SiparisKaydet",
              {oturum("BB"), tamsayi("_carino"), tamsayi("_teslim"), tamsayi("_kargo"), metin("_aciklama"),
               tamsayi("_verenid"), tamsayi("_kargoyeni")},
              {},
              sonuc(T::Mantiksal)});
    // Account and order history.
    y.append({"OncekiSiparisler", {tamsayi("carino")}, {}, sonuc(T::Okuyucu)});
    y.append({"CariEkstreVer", {tamsayi("carino")}, {}, sonuc(T::Okuyucu)});
    y.append({"YenilerVer2", {tamsayi("carino")}, {}, sonuc(T::Paket)});
    // The parameter name "cario" is kept as it is; the proxy passes values by position, not by
    // name.
    y.append({"KampanyaliVer2", {tamsayi("cario"), tamsayi("satici")}, {}, sonuc(T::Paket)});
    y.append({"DuyuruVer", {}, {}, sonuc(T::Okuyucu)});
    y.append({"SiparisAyrintisi2", {tamsayi("carino"), tamsayi("idnosu")}, {}, sonuc(T::Okuyucu)});
    // Its result is a record typed as the order footer, so the proxy decodes it into
    // TSiparisDipAyrinti.
    y.append(
        {"SiparisAytintisiDip", {tamsayi("carino"), tamsayi("siranosu")}, {}, kayit("baglantiu.TSiparisDipAyrinti")});
    y.append({"FaturaGetir", {tamsayi("carino"), tamsayi("idnosu")}, {}, sonuc(T::Okuyucu)});
    y.append({"FaturaAltGetir", {tamsayi("idnosu")}, {}, sonuc(T::Okuyucu)});
    y.append({"Tahsilat", {tamsayi("idnosu")}, {}, sonuc(T::Okuyucu)});
    y.append({"TumSiparislerVer", {tamsayi("carino"), tamsayi("stokno")}, {}, sonuc(T::Okuyucu)});
    y.append({"BakiyelerVer2", {tamsayi("carino")}, {}, sonuc(T::Okuyucu)});
    // BakiyeDuzenle and BakiyeDegistir have identical input lists; the names alone tell them
    // apart.
    y.append({"BakiyeDuzenle", bakiyeSatiri(), {}, sonuc(T::Tamsayi)});
    y.append({"BakiyeDegistir", bakiyeSatiri(), {}, sonuc(T::Tamsayi)});
    // Copies the seven balance inputs and adds "fiyat" and "ind", giving BakiyeFiyatDegistir nine
    // inputs.
    auto fiyat = bakiyeSatiri();
    fiyat.append(ondalik("fiyat"));
    fiyat.append(ondalik("ind"));
    y.append({"BakiyeFiyatDegistir", fiyat, {}, sonuc(T::Tamsayi)});
    y.append({"DosyaListesi2", {}, {}, sonuc(T::Okuyucu)});
    // Two outputs in this order, size and then name; BelgeIndir in the proxy reads them as outputs
    // 0 and 1.
    y.append({"BelgeIndir", {tamsayi("sirano")}, {tamsayi64("size"), metin("adi")}, sonuc(T::Akis)});
    // Representative desk and notices.
    y.append({"CariAra", {oturum("bil"), metin("aranan")}, {}, sonuc(T::Okuyucu)});
    y.append({"CariSepetVer", {oturum("bil"), tamsayi("n")}, {}, sonuc(T::Okuyucu)});
    y.append({"SepetSayisi", {oturum("bil")}, {}, sonuc(T::Tamsayi)});
    y.append({"TusSonuclariVer", {oturum("bil")}, {}, kayit("baglantiu.TTusSonuclari")});
    y.append({"RaporGetir",
              {tamsayi("raporno"), tamsayi("bolum"), tamsayi("idno"), tamsayi("carino"), metin("saticiadi"),
               ondalik("tarih1"), ondalik("tarih2")},
              {tamsayi64("size")},
              sonuc(T::Akis)});
    y.append({"BalonGetir", {oturum("bil")}, {}, sonuc(T::Okuyucu)});
    // Plain text result, read by KayanYaziGetir without a table or a stream.
    y.append({"KayanYaziGetir", {}, {}, sonuc(T::Metin)});
    y.append({"BannerResimVer", {}, {tamsayi64("size")}, sonuc(T::Akis)});
    return y;
}

} // namespace

const QVector<UzakYontem>& uzakYontemler()
{
    // A function-local static, built on the first call; C++ guarantees that this runs once, even
    // when threads race. Since the vector is const, pointers into it stay valid for the whole run.
    static const QVector<UzakYontem> katalog = katalogYap();
    return katalog;
}

// Linear scan; returns the first entry whose name matches exactly and case-sensitively. For
// example, "SepetVer2" is found, while "sepetver2" gives nullptr.
const UzakYontem* uzakYontemBul(const QString& ad)
{
    for (const UzakYontem& yontem : uzakYontemler()) {
        if (ad == QLatin1String(yontem.ad))
            return &yontem;
    }
    return nullptr;
}
