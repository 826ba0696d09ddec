/*
 * Builds the request form that sends either a new-user request or a password change request for
 * this computer through a server call. The two factories differ only in the title, the mode stored
 * in durum and the pre-filled fields; both move the focus to the first empty required field. Every
 * field's objectName is the name the required-field rules use, so validation finds fields with
 * findChild. Gönder validates, then sends every field with a subject chosen by durum. The form
 * uses its own clone of the caller's connection.
 */
#include "kullanicikayitu.h"

#include "baglantiu.h"
#include "platform/tasks.h"
#include "rules/istek_kurallari.h"
#include "uzak_cagri.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

// Opens the new-user mode with every field empty. The caller owns the form, as KayitIstegiAc does
// with its unique_ptr.
Tkullanicikayit* Tkullanicikayit::Yeni(QWidget* owner, velmora::ServerConnection& _c, const TSonucBilgisi& _b)
{
    auto* form = new Tkullanicikayit(owner, _c, _b);
    form->setWindowTitle(QStringLiteral("B2B İstek Formu"));
    form->durum = TIstek::tyeni;
    form->ilkBosAlanaGit();
    return form;
}

// The password-change mode starts with the user name and company name from the record, then adds
// the address and tax fields from the server.
Tkullanicikayit* Tkullanicikayit::Ac(QWidget* owner, velmora::ServerConnection& _c, const TSonucBilgisi& _b)
{
    auto* form = new Tkullanicikayit(owner, _c, _b);
    form->kullaniciadi->setText(form->Bilgim.ADI());
    form->firmaadi->setText(form->Bilgim.CariAdi());
    form->CariBilgisiDoldur();
    form->setWindowTitle(QStringLiteral("Şifre Değiştirme İsteği"));
    form->durum = TIstek::teski;
    form->ilkBosAlanaGit();
    return form;
}

Tkullanicikayit::Tkullanicikayit(QWidget* owner, velmora::ServerConnection& _c, const TSonucBilgisi& _b)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , con(_c.clone())
{
    setObjectName(QStringLiteral("kullanicikayit"));
    Bilgim.Kopyala(_b);
    _idsi = BilgisayarIdAl();

    lblid = new QLabel(QStringLiteral("Bilgisayar ID: ") + _idsi, this);
    lblid->setObjectName(QStringLiteral("lblid"));
    lblid->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // The objectName given here is the name that alan() and zorunluIstekAlanlari() look fields up
    // by, so the two must match.
    auto alanYap = [this](QLineEdit*& edit, const char* ad) {
        edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(ad));
        edit->setMinimumWidth(160);
    };
    alanYap(firmaadi, "firmaadi");
    alanYap(adres1, "adres1");
    alanYap(adres2, "adres2");
    alanYap(ilce, "ilce");
    alanYap(sehir, "sehir");
    alanYap(telefon, "telefon");
    alanYap(fax, "fax");
    alanYap(vd, "vd");
    alanYap(vn, "vn");
    alanYap(yetkili, "yetkili");
    alanYap(kullaniciadi, "kullaniciadi");
    alanYap(sifre, "sifre");
    alanYap(mail, "mail");
    alanYap(kargoambar, "kargoambar");

    // One row per label; a label over two fields holds them side by side.
    int etiketGenisligi = 0;
    auto satir = [&](QGridLayout* izgara, const QString& etiket, QLineEdit* ilk, QLineEdit* ikinci = nullptr) {
        const int r = izgara->rowCount();
        auto* label = new QLabel(etiket, this);
        // The label is polished before it is measured, so its width uses the style's font.
        // etiketGenisligi keeps the widest label of both groups.
        label->ensurePolished();
        etiketGenisligi = std::max(etiketGenisligi, label->sizeHint().width());
        izgara->addWidget(label, r, 0, Qt::AlignRight);
        if (ikinci) {
            izgara->addWidget(ilk, r, 1);
            izgara->addWidget(ikinci, r, 2);
        } else {
            izgara->addWidget(ilk, r, 1, 1, 2);
        }
    };
    auto* firma = new QGroupBox(QStringLiteral("Firma Bilgileri"), this);
    auto* firmaIzgara = new QGridLayout(firma);
    satir(firmaIzgara, QStringLiteral("Firma Adı:"), firmaadi);
    satir(firmaIzgara, QStringLiteral("Adres:"), adres1);
    satir(firmaIzgara, QStringLiteral("Adres2:"), adres2);
    satir(firmaIzgara, QStringLiteral("İlçe/Şehir:"), ilce, sehir);
    satir(firmaIzgara, QStringLiteral("Telefon/Fax:"), telefon, fax);
    satir(firmaIzgara, QStringLiteral("Vergi Dairesi / No:"), vd, vn);
    satir(firmaIzgara, QStringLiteral("Yetkili:"), yetkili);
    auto* kullanici = new QGroupBox(QStringLiteral("Kullanıcı Bilgileri"), this);
    auto* kullaniciIzgara = new QGridLayout(kullanici);
    satir(kullaniciIzgara, QStringLiteral("Kullanıcı Adı:"), kullaniciadi);
    satir(kullaniciIzgara, QStringLiteral("Şifre:"), sifre);
    satir(kullaniciIzgara, QStringLiteral("Mail:"), mail);
    satir(kullaniciIzgara, QStringLiteral("Kargo Ambar:"), kargoambar);
    // The fields of both groups start at the same place.
    for (QGridLayout* izgara : {firmaIzgara, kullaniciIzgara}) {
        izgara->setColumnMinimumWidth(0, etiketGenisligi);
        izgara->setColumnStretch(1, 1);
        izgara->setColumnStretch(2, 1);
    }

    Button1 = new QPushButton(QStringLiteral("Kapat"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Gönder"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    for (QPushButton* b : {Button1, Button2}) {
        b->setAutoDefault(false);
        b->setMinimumHeight(30);
    }
    auto* dugmeler = new QHBoxLayout;
    dugmeler->addStretch();
    dugmeler->addWidget(Button2);
    dugmeler->addWidget(Button1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblid);
    layout->addWidget(firma);
    layout->addWidget(kullanici);
    layout->addLayout(dugmeler);

    // The tab order follows the screen from top to bottom, then Gönder before Kapat.
    QWidget* const sira[] = {firmaadi, adres1,  adres2,       ilce,  sehir, telefon,    fax,     vd,
                             vn,       yetkili, kullaniciadi, sifre, mail,  kargoambar, Button2, Button1};
    for (size_t i = 1; i < std::size(sira); ++i)
        setTabOrder(sira[i - 1], sira[i]);

    connect(Button1, &QPushButton::clicked, this, [this] { velmora::guarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { velmora::guarded([this] { Button2Click(); }); });
}

Tkullanicikayit::~Tkullanicikayit() = default;

// findChild searches every descendant and gives null for a name that no field has.
QLineEdit* Tkullanicikayit::alan(const QString& ad) const
{
    return findChild<QLineEdit*>(ad);
}

int Tkullanicikayit::ilkBosAlan() const
{
    // The rules read each field's text through this callback; a negative index means that every
    // required field is filled.
    return ilkBosZorunluAlan([this](const QString& ad) { return alan(ad)->text(); });
}

void Tkullanicikayit::ilkBosAlanaGit()
{
    const int bos = ilkBosAlan();
    (bos < 0 ? firmaadi : alan(zorunluIstekAlanlari()[bos].ad))->setFocus();
}

void Tkullanicikayit::Button1Click()
{
    reject();
}

void Tkullanicikayit::Button2Click()
{
    // The request is sent only when every required field is filled, and durum decides which
    // subject it carries.
    if (!AlanKontrol())
        return;
    if (durum == TIstek::tyeni)
        YeniKullaniciIstegiGonder();
    else
        SifreIstegiGonder();
}

void Tkullanicikayit::CariBilgisiDoldur()
{
    // The form opens with what it has when the lookup fails; the failure is shown as any other.
    velmora::guarded([this] {
        uzakCagri(*con, [&](TServerMethods1Client& proxy) {
            // The lookup uses id 0 with this computer's id. A null answer leaves every field as it
            // was, and yetkili, mail and kargoambar are never filled from it.
            const TMobilCariBilgisi* cari = proxy.MobilCariBilgisiGetir(0, _idsi);
            if (!cari)
                return;
            adres1->setText(cari->ADRES1());
            adres2->setText(cari->ADRES2());
            ilce->setText(cari->ILCE());
            sehir->setText(cari->SEHIR());
            telefon->setText(cari->TEL1());
            fax->setText(cari->FAX1());
            vd->setText(cari->VERGIDAIRESI());
            vn->setText(cari->VERGINO());
        });
    });
}

bool Tkullanicikayit::AlanKontrol()
{
    // Only the first empty required field is reported. It is selected and focused before its
    // message appears, so the user can type in it right after closing the message.
    const int bos = ilkBosAlan();
    if (bos < 0)
        return true;
    const ZorunluIstekAlani& zorunlu = zorunluIstekAlanlari()[bos];
    QLineEdit* edit = alan(zorunlu.ad);
    edit->selectAll();
    edit->setFocus();
    MesajVer(zorunlu.mesaj, MessageKind::Warning, MessageButton::OK, 0, MessageButton::OK);
    return false;
}

void Tkullanicikayit::YeniKullaniciIstegiGonder()
{
    istekGonder(QStringLiteral("B2B Yeni Kullanıcı İstek"));
}

void Tkullanicikayit::SifreIstegiGonder()
{
    istekGonder(QStringLiteral("Şifre Değiştirme İsteği"));
}

void Tkullanicikayit::istekGonder(const QString& baslik)
{
    // "Gönder" waits until this send has ended: a message box of the send must not start another.
    Button2->setEnabled(false);
    // The destructor runs on every way out of this function, exceptions included, and only after
    // the result messages, so the button is enabled again only once everything shown here has
    // closed.
    struct DugmeAc {
        QPushButton* dugme;
        ~DugmeAc() { dugme->setEnabled(true); }
    } dugmeAc{Button2};

    const auto sonuc = uzakCagri(*con, [&](TServerMethods1Client& proxy) {
        // The computer id is read again for each send, and the fields follow the order of the
        // form, after the subject.
        return proxy.MailGonserCari({BilgisayarIdAl(), baslik, firmaadi->text(), adres1->text(), adres2->text(),
                                     ilce->text(), sehir->text(), telefon->text(), fax->text(), vd->text(), vn->text(),
                                     yetkili->text(), kullaniciadi->text(), sifre->text(), mail->text(),
                                     kargoambar->text()});
    });
    // An empty result ends here without a message of this function.
    if (!sonuc)
        return;
    // Only 1 counts as sent; any other value shows the refusal.
    if (sonuc == 1)
        MesajVer(QStringLiteral("İsteğiniz Gönderildi!"), MessageKind::Information, MessageButton::OK, 0,
                 MessageButton::OK);
    else
        MesajVer(QStringLiteral("İsteğiniz Kabul Edilmedi !\r\nLütfen Daha Sonra Tekrar Deneyin !"), MessageKind::Error,
                 MessageButton::OK, 0, MessageButton::OK);
}
