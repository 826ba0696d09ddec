/*
 * Declares the customer-account record that the server returns from MobilCariBilgisiGetir. Like
 * the records in kayitlar.h, it has a wireType name, fields declared through VELMORA_ALAN,
 * whole-object copying through Kopyala and an alanlar() visitor that pairs each F-prefixed key
 * with its member.
 */
#pragma once

#include "wire/record.h"

#include <QString>

// Details of a customer account.
class TMobilCariBilgisi {
public:
    // Must stay equal to the string that the catalogue gives as the result record of
    // MobilCariBilgisiGetir, or the two sides would name different types.
    static constexpr const char* wireType = "mobilstokunit.TMobilCariBilgisi";

    // Most fields are text. TLBORC, TLALACAK and TLBAKIYE are doubles and CARINO is a 32-bit
    // integer, so the visitor must handle those three types.
    VELMORA_ALAN(QString, BILGISAYARID)
    VELMORA_ALAN(QString, SEHIR)
    VELMORA_ALAN(QString, FAX1)
    VELMORA_ALAN(QString, SATICIMAIL)
    VELMORA_ALAN(QString, SATICIADI)
    VELMORA_ALAN(QString, CARIADI)
    VELMORA_ALAN(QString, EMAIL)
    VELMORA_ALAN(QString, VERGIDAIRESI)
    VELMORA_ALAN(QString, YETKILI)
    VELMORA_ALAN(QString, AltGrup)
    VELMORA_ALAN(QString, TEL2)
    VELMORA_ALAN(QString, SIFRE)
    VELMORA_ALAN(QString, GSM)
    VELMORA_ALAN(QString, TEL1)
    VELMORA_ALAN(QString, ADRES2)
    VELMORA_ALAN(double, TLBORC)
    VELMORA_ALAN(double, TLALACAK)
    VELMORA_ALAN(QString, ADRES1)
    VELMORA_ALAN(QString, ULKE)
    VELMORA_ALAN(QString, AnaGrup)
    VELMORA_ALAN(qint32, CARINO)
    VELMORA_ALAN(double, TLBAKIYE)
    VELMORA_ALAN(QString, VERGINO)
    VELMORA_ALAN(QString, MAIL)
    VELMORA_ALAN(QString, OzelKod)
    VELMORA_ALAN(QString, KULLANICIADI)
    VELMORA_ALAN(QString, SATICITELEFON)
    VELMORA_ALAN(QString, CARIKOD)
    VELMORA_ALAN(QString, FAX2)
    VELMORA_ALAN(QString, ILCE)

public:
    // Whole-object assignment, with no per-field logic.
    void Kopyala(const TMobilCariBilgisi& source) { *this = source; }

    // Hands each of the thirty fields to v with its key. A field added above also needs a line
    // here, or the visitor never sees it.
    template <class V> void alanlar(V&& v)
    {
        v("FBILGISAYARID", FBILGISAYARID);
        v("FSEHIR", FSEHIR);
        v("FFAX1", FFAX1);
        v("FSATICIMAIL", FSATICIMAIL);
        v("FSATICIADI", FSATICIADI);
        v("FCARIADI", FCARIADI);
        v("FEMAIL", FEMAIL);
        v("FVERGIDAIRESI", FVERGIDAIRESI);
        v("FYETKILI", FYETKILI);
        v("FAltGrup", FAltGrup);
        v("FTEL2", FTEL2);
        v("FSIFRE", FSIFRE);
        v("FGSM", FGSM);
        v("FTEL1", FTEL1);
        v("FADRES2", FADRES2);
        v("FTLBORC", FTLBORC);
        v("FTLALACAK", FTLALACAK);
        v("FADRES1", FADRES1);
        v("FULKE", FULKE);
        v("FAnaGrup", FAnaGrup);
        v("FCARINO", FCARINO);
        v("FTLBAKIYE", FTLBAKIYE);
        v("FVERGINO", FVERGINO);
        v("FMAIL", FMAIL);
        v("FOzelKod", FOzelKod);
        v("FKULLANICIADI", FKULLANICIADI);
        v("FSATICITELEFON", FSATICITELEFON);
        v("FCARIKOD", FCARIKOD);
        v("FFAX2", FFAX2);
        v("FILCE", FILCE);
    }
};
