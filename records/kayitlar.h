/*
 * Declares three records that the server and the client exchange: the session record, an order
 * footer and a set of per-state order counts. Each one pairs a wireType name with fields declared
 * through VELMORA_ALAN and an alanlar() template that hands every field to a caller's callable
 * along with its key. Kopyala is plain whole-object assignment. The remote proxy returns these
 * records from its calls, and it sends the session record back as an argument to many of them.
 */
#pragma once

#include "wire/record.h"

#include <QString>

// Records of the session unit that travel to and from the server.

// The session record: the user, his customer account, his representative and this computer.
class TSonucBilgisi {
public:
    // Must equal the record type that the method catalogue expects: kSonucTipi in
    // yontem_katalogu.cpp holds the same string, and the catalogue uses it for the results of
    // OturumAc and BuyukGetir and for every session parameter.
    static constexpr const char* wireType = "baglantiu.TSonucBilgisi";

    // Each VELMORA_ALAN line gives a member named with an F prefix, which is how alanlar() can
    // refer to FBILGISAYARID and the rest. MusteriTipi and Version use the _ILK form, which takes
    // the extra value 1.
    VELMORA_ALAN(QString, BILGISAYARID)
    VELMORA_ALAN(QString, SaticiMail)
    VELMORA_ALAN(qint32, Sirano)
    VELMORA_ALAN(QString, CariAdi)
    VELMORA_ALAN(QString, SIFRE)
    VELMORA_ALAN(qint32, SaticiNo)
    VELMORA_ALAN(qint32, CARINO)
    VELMORA_ALAN(qint32, AKTIF)
    VELMORA_ALAN(QString, Kullanicimail)
    VELMORA_ALAN(QString, ADI)
    VELMORA_ALAN(QString, SaticiTelefon)
    VELMORA_ALAN(QString, carikod)
    VELMORA_ALAN(bool, Varmi)
    VELMORA_ALAN(QString, SaticiAdi)
    VELMORA_ALAN(QString, BilgiSayarAdi)
    VELMORA_ALAN(QString, Disip)
    VELMORA_ALAN(QString, Icip)
    VELMORA_ALAN(QString, BilgisayarKullanici)
    VELMORA_ALAN_ILK(qint32, MusteriTipi, 1)
    VELMORA_ALAN_ILK(qint32, Version, 1)

public:
    // kopyasi() in proxim.cpp builds a default record and fills it through this call, giving the
    // fresh copy that a consuming call takes.
    void Kopyala(const TSonucBilgisi& source) { *this = source; }

    // Calls v once per field, in the order listed, passing the key and then a reference to the
    // member. Each key is the member name written as a separate literal, so a renamed field needs
    // its string changed by hand.
    template <class V> void alanlar(V&& v)
    {
        v("FBILGISAYARID", FBILGISAYARID);
        v("FSaticiMail", FSaticiMail);
        v("FSirano", FSirano);
        v("FCariAdi", FCariAdi);
        v("FSIFRE", FSIFRE);
        v("FSaticiNo", FSaticiNo);
        v("FCARINO", FCARINO);
        v("FAKTIF", FAKTIF);
        v("FKullanicimail", FKullanicimail);
        v("FADI", FADI);
        v("FSaticiTelefon", FSaticiTelefon);
        v("Fcarikod", Fcarikod);
        v("FVarmi", FVarmi);
        v("FSaticiAdi", FSaticiAdi);
        v("FBilgiSayarAdi", FBilgiSayarAdi);
        v("FDisip", FDisip);
        v("FIcip", FIcip);
        v("FBilgisayarKullanici", FBilgisayarKullanici);
        v("FMusteriTipi", FMusteriTipi);
        v("FVersion", FVersion);
    }
};

// Footer of an order.
class TSiparisDipAyrinti {
public:
    // Named in the catalogue as the result record of SiparisAytintisiDip.
    static constexpr const char* wireType = "baglantiu.TSiparisDipAyrinti";

    // Eight text fields, all plain QString members, with no initial values given.
    VELMORA_ALAN(QString, SizinMesaj)
    VELMORA_ALAN(QString, Durumu)
    VELMORA_ALAN(QString, Veren)
    VELMORA_ALAN(QString, Kargo)
    VELMORA_ALAN(QString, BizimMesaj)
    VELMORA_ALAN(QString, TeslimCinsi)
    VELMORA_ALAN(QString, KargoCinsi)
    VELMORA_ALAN(QString, SaticiNotu)

public:
    void Kopyala(const TSiparisDipAyrinti& source) { *this = source; }

    // Visits the eight fields with keys that repeat the member names.
    template <class V> void alanlar(V&& v)
    {
        v("FSizinMesaj", FSizinMesaj);
        v("FDurumu", FDurumu);
        v("FVeren", FVeren);
        v("FKargo", FKargo);
        v("FBizimMesaj", FBizimMesaj);
        v("FTeslimCinsi", FTeslimCinsi);
        v("FKargoCinsi", FKargoCinsi);
        v("FSaticiNotu", FSaticiNotu);
    }
};

// Counts of a representative's orders in each state.
class TTusSonuclari {
public:
    // Named in the catalogue as the result record of TusSonuclariVer.
    static constexpr const char* wireType = "baglantiu.TTusSonuclari";

    // One 32-bit count for each order state.
    VELMORA_ALAN(qint32, Alindi)
    VELMORA_ALAN(qint32, Onaylandi)
    VELMORA_ALAN(qint32, ParcaliHazirlandi)
    VELMORA_ALAN(qint32, SevkEdildi)
    VELMORA_ALAN(qint32, Hazirlandi)
    VELMORA_ALAN(qint32, Goruldu)

public:
    void Kopyala(const TTusSonuclari& source) { *this = source; }

    // Visits the six counts in the order they are declared.
    template <class V> void alanlar(V&& v)
    {
        v("FAlindi", FAlindi);
        v("FOnaylandi", FOnaylandi);
        v("FParcaliHazirlandi", FParcaliHazirlandi);
        v("FSevkEdildi", FSevkEdildi);
        v("FHazirlandi", FHazirlandi);
        v("FGoruldu", FGoruldu);
    }
};
