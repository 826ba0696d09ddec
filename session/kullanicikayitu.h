#pragma once

#include "records/kayitlar.h"

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora {
class ServerConnection;
}

enum class TIstek { tyeni, teski };

// "B2B İstek Formu" / "Şifre Değiştirme İsteği": collects a new-account or password-change
// request with this computer's identifier, for the server to forward to the distributor.
// Callers show it modally and free it.
class Tkullanicikayit : public QDialog {
    Q_OBJECT
public:
    // A new-account request for a computer that the server does not know; all fields empty.
    static Tkullanicikayit* Yeni(QWidget* owner, velmora::ServerConnection& _c, const TSonucBilgisi& _b);
    // A password-change request of the session's user, the firm fields filled from the server.
    static Tkullanicikayit* Ac(QWidget* owner, velmora::ServerConnection& _c, const TSonucBilgisi& _b);
    ~Tkullanicikayit() override;

    QLabel* lblid = nullptr;
    QLineEdit* firmaadi = nullptr;
    QLineEdit* adres1 = nullptr;
    QLineEdit* adres2 = nullptr;
    QLineEdit* ilce = nullptr;
    QLineEdit* sehir = nullptr;
    QLineEdit* telefon = nullptr;
    QLineEdit* fax = nullptr;
    QLineEdit* vd = nullptr;
    QLineEdit* vn = nullptr;
    QLineEdit* yetkili = nullptr;
    QLineEdit* kullaniciadi = nullptr;
    QLineEdit* sifre = nullptr;
    QLineEdit* mail = nullptr;
    QLineEdit* kargoambar = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

    void Button1Click();
    void Button2Click();
    void CariBilgisiDoldur();
    bool AlanKontrol();
    void YeniKullaniciIstegiGonder();
    void SifreIstegiGonder();

private:
    Tkullanicikayit(QWidget* owner, velmora::ServerConnection& _c, const TSonucBilgisi& _b);
    void istekGonder(const QString& baslik);
    QLineEdit* alan(const QString& ad) const;
    // The first required field still empty (index into zorunluIstekAlanlari), -1 when none.
    int ilkBosAlan() const;
    // The cursor goes where the user has to type first.
    void ilkBosAlanaGit();

    TIstek durum = TIstek::tyeni;
    QString _idsi;
    std::unique_ptr<velmora::ServerConnection> con;
    TSonucBilgisi Bilgim;
};
