#pragma once

#include "platform/server_connection.h"
#include "records/kayitlar.h"
#include "records/mobilstokunit.h"
#include "wire/column_table.h"
#include "wire/table.h"

#include <QJsonArray>
#include <QString>

#include <map>
#include <memory>

// The fields of an account or password-change request, in the order the server takes them.
struct CariIstekAlanlari {
    QString idsi, baslik, firmaadi, adres1, adres2, ilce, sehir, telefon, fax, vd, vn, yetkili, kullaniciadi, sifre,
        mail, kargoambar;
};

// A table result of the proxy: its columns as decoded, and the row form, made from them only
// when a caller asks for it. Both belong to the proxy; a caller takes the columns over by moving
// them out of sutunlar(), after which the row form is empty.
class TabloSonucu {
public:
    TabloSonucu(velmora::ColumnTable& sutunlar, std::unique_ptr<velmora::Table>& satirlar)
        : m_sutunlar(sutunlar)
        , m_satirlar(satirlar)
    {
    }
    velmora::ColumnTable& sutunlar() const { return m_sutunlar; }
    velmora::Table* satirlar() const;
    operator velmora::Table*() const { return satirlar(); }
    velmora::Table& operator*() const { return *satirlar(); }
    velmora::Table* operator->() const { return satirlar(); }

private:
    velmora::ColumnTable& m_sutunlar;
    std::unique_ptr<velmora::Table>& m_satirlar;
};

// Client proxy of the application server's methods, made on an open connection for one
// operation. Ownership, as callers rely on it:
// - a record argument is consumed by the call (pass a fresh copy, see kopyasi());
// - a table, record or stream result belongs to the proxy and lives until the proxy is freed or
//   the same method runs again on it; take it over (copy, move the table out) before that.
class TServerMethods1Client {
public:
    explicit TServerMethods1Client(velmora::ServerConnection& connection);
    ~TServerMethods1Client();
    TServerMethods1Client(const TServerMethods1Client&) = delete;
    TServerMethods1Client& operator=(const TServerMethods1Client&) = delete;

    // Session and requests.
    // The login: `oturum` gets the session token (empty on refusal), `durum` the outcome as
    // GirisDurumu. The record never carries the password.
    TSonucBilgisi* OturumAc(const QString& idsi, const QString& kullaniciadi, const QString& sifre, QString& oturum,
                            int& durum);
    TSonucBilgisi* BuyukGetir(const QString& idsi);
    void CikisGonder(std::unique_ptr<TSonucBilgisi> bilgi);
    int MailGonserCari(const CariIstekAlanlari& alanlar);
    TMobilCariBilgisi* MobilCariBilgisiGetir(int sirano, const QString& _idsi);
    int MailGonserCariNormal(const CariIstekAlanlari& alanlar, const QString& konu);

    // Ordering workspace.
    TabloSonucu StokAraVelmora2(const QString& kod, std::unique_ptr<TSonucBilgisi> bilgi);
    velmora::RemoteStream* ResimVer5(int stokno, qint64& boy);
    TabloSonucu SepetVer2(int carino);
    int SepetEkle2(std::unique_ptr<TSonucBilgisi> bilgim, int carino, int stokno, const QString& barkod,
                   const QString& stokadi, double miktar, double kdv, double fiyat, double ind1, int verenid, int k,
                   double ind2, double ind3, double ind4);
    int SepetGuncelle2(std::unique_ptr<TSonucBilgisi> bilgim, int carino, int stokno, const QString& barkod,
                       const QString& stokadi, double miktar, double kdv, double fiyat, double ind1, int verenid,
                       int _sepetsirano, double ind2, double ind3, double ind4);
    int SepetSatirSil(std::unique_ptr<TSonucBilgisi> bilgi, int satirno, const QString& aciklamam);
    int SepetHepsiniSil(std::unique_ptr<TSonucBilgisi> bilgi);
    void SepetSecimGuncelle(int sirano, int secim);
    TabloSonucu TeslimVer();
    TabloSonucu KargoVer();
    TabloSonucu KargolarVer(int gn);
    bool SiparisKaydet(std::unique_ptr<TSonucBilgisi> BB, int _carino, int _teslim, int _kargo,
                       const QString& _aciklama, int _verenid, int _kargoyeni);

    // Account and order history.
    TabloSonucu OncekiSiparisler(int carino);
    TabloSonucu CariEkstreVer(int carino);
    TabloSonucu YenilerVer2(int carino);
    TabloSonucu KampanyaliVer2(int cario, int satici);
    TabloSonucu DuyuruVer();
    TabloSonucu SiparisAyrintisi2(int carino, int idnosu);
    TSiparisDipAyrinti* SiparisAytintisiDip(int carino, int siranosu);
    TabloSonucu FaturaGetir(int carino, int idnosu);
    TabloSonucu FaturaAltGetir(int idnosu);
    TabloSonucu Tahsilat(int idnosu);
    TabloSonucu TumSiparislerVer(int carino, int stokno);
    TabloSonucu BakiyelerVer2(int carino);
    int BakiyeDuzenle(std::unique_ptr<TSonucBilgisi> k, int stokno, int sepetsirano, int siparissirano, double Adet,
                      double Bakiye, const QString& barkod);
    int BakiyeDegistir(std::unique_ptr<TSonucBilgisi> k, int stokno, int sepetsirano, int siparissirano, double Adet,
                       double Bakiye, const QString& barkod);
    int BakiyeFiyatDegistir(std::unique_ptr<TSonucBilgisi> k, int stokno, int sepetsirano, int siparissirano,
                            double Adet, double Bakiye, const QString& barkod, double fiyat, double ind);
    TabloSonucu DosyaListesi2();
    velmora::RemoteStream* BelgeIndir(int sirano, qint64& size, QString& adi);

    // Representative desk and notices.
    TabloSonucu CariAra(std::unique_ptr<TSonucBilgisi> bil, const QString& aranan);
    TabloSonucu CariSepetVer(std::unique_ptr<TSonucBilgisi> bil, int n);
    int SepetSayisi(std::unique_ptr<TSonucBilgisi> bil);
    TTusSonuclari* TusSonuclariVer(std::unique_ptr<TSonucBilgisi> bil);
    velmora::RemoteStream* RaporGetir(int raporno, int bolum, int idno, int carino, const QString& saticiadi,
                                      double tarih1, double tarih2, qint64& size);
    TabloSonucu BalonGetir(std::unique_ptr<TSonucBilgisi> bil);
    QString KayanYaziGetir();
    velmora::RemoteStream* BannerResimVer(qint64& size);

    // How many method commands this proxy has prepared (one per method, on first use).
    int hazirlananKomutSayisi() const { return static_cast<int>(m_komutlar.size()); }

private:
    struct Komut;
    Komut& komut(const char* yontem);
    velmora::CallAnswer cagir(const char* yontem, const QJsonArray& girdiler);
    TabloSonucu tablo(const char* yontem, const QJsonArray& girdiler);
    velmora::RemoteStream* akis(const char* yontem, const QJsonArray& girdiler, QJsonArray* ciktilar);
    template <class R> R* kayit(const char* yontem, const QJsonArray& girdiler);

    velmora::ServerConnection& m_baglanti;
    std::map<QString, std::unique_ptr<Komut>> m_komutlar;
};

// A fresh copy of the running session record, for a call that consumes it.
std::unique_ptr<TSonucBilgisi> kopyasi(const TSonucBilgisi& kaynak);
