// The account and password-change request form and the mail form against a real server: what
// they send reaches the server's outbox, their checks stop the send, and a refusal or a lost
// connection is reported with nothing lost from the form.

#include "app/Unit1.h"
#include "server/db/schema_history.h"
#include "server/server_process.h"
#include "support/pencere_testi.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace velmora;
using velmora::server::HistoryStore;
using velmora::server::OutboxMessage;
using velmora::server::Storage;
using F = FixtureKullanicilari;

namespace {

// The computer id that istekFixtureKur registers to the user USTA.
const char kUsta[] = "PCUSTA01";
// Message texts are compared verbatim, including their "\r\n" line breaks and the spaces before
// "!".
const char kBaglantiMesaji[] = "Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!";
const char kGonderildi[] = "İsteğiniz Gönderildi!";
const char kKabulEdilmedi[] = "İsteğiniz Kabul Edilmedi !\r\nLütfen Daha Sonra Tekrar Deneyin !";
const char kMailGonderildi[] = "Mail Gönderildi !";
const char kMailHatasi[] = "Mail Göndermede Hata\r\nLütfen Tekrar Deneyin !";

// The login fixture plus a dealer whose account has all its details, for the forms to take.
void istekFixtureKur(Storage& depo)
{
    // Builds on the login fixture. Each add call returns the id that the next record links to, so
    // the representative comes before the account, the account before the user, and the user
    // before the installation.
    girisFixtureKur(depo);
    server::Representative temsilci;
    temsilci.name = QStringLiteral("Selin Koç");
    temsilci.phone = QStringLiteral("0532 555 33 44");
    // The mail form's messages must go to this address (checked through m.recipient).
    temsilci.mail = QStringLiteral("selin.koc@velmora.example");
    server::CustomerAccount cari;
    // The password-change form must show these account fields when it opens.
    cari.code = QStringLiteral("120.03.007");
    cari.name = QStringLiteral("Usta Oto Elektrik");
    cari.address1 = QStringLiteral("Sanayi Sitesi 4. Blok No: 12");
    cari.address2 = QStringLiteral("Kat 1");
    cari.district = QStringLiteral("Nilüfer");
    cari.city = QStringLiteral("Bursa");
    cari.phone1 = QStringLiteral("0224 444 55 66");
    cari.fax1 = QStringLiteral("0224 444 55 67");
    cari.taxOffice = QStringLiteral("Nilüfer");
    cari.taxNumber = QStringLiteral("1112223334");
    cari.contact = QStringLiteral("Hasan Usta");
    cari.representative = depo.addRepresentative(temsilci);
    server::User usta;
    usta.name = QStringLiteral("USTA");
    usta.password = QStringLiteral("4321");
    usta.account = depo.addCustomerAccount(cari);
    depo.registerInstallation(QString::fromLatin1(kUsta), depo.addUser(usta));
}

QLineEdit* alan(const QWidget* form, const char* ad)
{
    return bul<QLineEdit>(form, ad);
}

void gonder(const QWidget* form)
{
    // Button2 is the send button in both forms; the tests use Button1 to close them.
    bul<QPushButton>(form, "Button2")->click();
}

// A step that runs `eylem` in the named modal window once it is open.
ModalSenaryo::Adim pencerede(const char* pencere, std::function<void(QWidget*)> eylem)
{
    // The step's name is what takilanAdim reports if the step never runs. Its condition waits
    // until the named modal is open, and its action hands that modal to eylem.
    return {QString::fromLatin1(pencere), ModalSenaryo::modalAcik(pencere), [eylem] { eylem(ModalSenaryo::modal()); }};
}

} // namespace

class TestIstekler : public PencereTesti {
    Q_OBJECT

    QVector<OutboxMessage> giden() { return HistoryStore(sunucu().storage()).outbox(); }

    // The texts of the recorded message boxes, in the order they were shown.
    QStringList mesajlar() const
    {
        QStringList m;
        for (const auto& r : kayit().mesajlar)
            m << r.text;
        return m;
    }

    void ustaOlarakGir()
    {
        // The computer id must be set before the program starts so the login finds USTA's
        // installation. The messages are cleared so later checks see only those raised by the
        // forms.
        taban().bilgisayarKimligi(QString::fromLatin1(kUsta));
        m_form = programiBaslat(kayit(), {ModalSenaryo::girisiDoldur(QStringLiteral("USTA"), QStringLiteral("4321"))});
        QVERIFY(m_form);
        kayit().mesajlar.clear();
    }

    // Triggers the menu item while `adimlar` play in the window it opens.
    void menudenAc(const char* eylem, QVector<ModalSenaryo::Adim> adimlar)
    {
        // The scenario is created before the menu item is triggered, so its steps are ready when
        // the modal opens. Afterwards every step must have run and no modal may be left open.
        ModalSenaryo senaryo(std::move(adimlar));
        onKapi::tetikle(m_form.get(), eylem);
        QVERIFY2(senaryo.tamamlandi(), qPrintable(senaryo.takilanAdim()));
        QVERIFY(!ModalSenaryo::modal());
    }

    // The password-change form of the fixture's dealer with what the server does not fill in.
    static void eksikleriDoldur(QWidget* f)
    {
        alan(f, "yetkili")->setText(QStringLiteral("Hasan Usta"));
        // The two leading blanks must survive into the request body as "Şifre:   YENI99": the
        // label's own space plus the two typed blanks.
        alan(f, "sifre")->setText(QStringLiteral("  YENI99"));
        alan(f, "mail")->setText(QStringLiteral("hasan@usta.example"));
    }

private slots:
    void initTestCase() { sunucuyuBaslat(istekFixtureKur); }

    void init() { testeBasla(); }

    void cleanup()
    {
        testiBitir();
        // Clears the daily request limit that reddedilenIstekReddedilmisDiyeBildirilir sets. The
        // check on isRunning is there because the last test stops the server.
        if (sunucu().isRunning())
            sunucu().storage().setSetting(QStringLiteral("istek_gunluk_siniri"), QString());
    }

    void cleanupTestCase() { sunucuyuKapat(); }

    void yeniHesapIstegiGiristenGider()
    {
        // An unknown computer: the login opens the empty request form; its request reaches the
        // outbox with every field in its place, as typed; closing it ends the program.
        taban().bilgisayarKimligi(QString::fromLatin1(F::bilinmeyen));
        // Taken before the send, so mid(once) later yields only the messages this test added.
        const int once = giden().size();
        QString baslik, kimlik, odak;
        QStringList sekmeSirasi;
        bool hepsiBos = true;
        bool acikKaldi = false;
        // Optional fields left empty, a leading blank kept.
        const QVector<QPair<const char*, QString>> girilenler{
            {"firmaadi", "Kaya Oto"},  {"adres1", "  Cumhuriyet Cad. 3"}, {"ilce", "Merkez"},
            {"sehir", "Sivas"},        {"telefon", "0346 222 33 44"},     {"vd", "Sivas"},
            {"yetkili", "Ahmet Kaya"}, {"kullaniciadi", "KAYA"},          {"sifre", "9876"},
            {"mail", "a@kaya.example"}};
        auto doldurGonder = [&](QWidget* f) {
            // The title, id label, emptiness and focus are all recorded before anything is typed,
            // so they describe the form as it opened.
            baslik = f->windowTitle();
            kimlik = bul<QLabel>(f, "lblid")->text();
            for (const QLineEdit* e : f->findChildren<QLineEdit*>())
                hepsiBos = hepsiBos && e->text().isEmpty();
            odak = f->focusWidget() ? f->focusWidget()->objectName() : QString();
            // Follows the focus chain from firmaadi and keeps line-edit and button names until 16
            // are collected: the 14 fields plus both buttons, in tab order.
            for (QWidget* w = alan(f, "firmaadi"); sekmeSirasi.size() < 16; w = w->nextInFocusChain())
                if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPushButton*>(w))
                    sekmeSirasi << w->objectName();
            for (const auto& [ad, metin] : girilenler)
                alan(f, ad)->setText(metin);
            gonder(f);
            // After a successful send, the request form must still be the open modal.
            acikKaldi = ModalSenaryo::modal() == f;
        };
        QString takilan;
        auto form =
            programiBaslat(kayit(),
                           {ModalSenaryo::girisiDoldur(QStringLiteral("KIMSE"), QStringLiteral("0000")),
                            pencerede("kullanicikayit", doldurGonder), ModalSenaryo::pencereyiKapat("kullanicikayit")},
                           QSize(1400, 800), &takilan);
        QVERIFY2(takilan.isEmpty(), qPrintable(takilan));
        QVERIFY(!form);
        // value(0, -1) gives -1 if the program never ended, so that case fails visibly instead of
        // reading past the end.
        QCOMPARE(kayit().sonlandirmalar.value(0, -1), 0);
        QCOMPARE(baslik, QStringLiteral("B2B İstek Formu"));
        QCOMPARE(kimlik, QStringLiteral("Bilgisayar ID: PCYOK99"));
        QVERIFY(hepsiBos);
        QCOMPARE(odak, QStringLiteral("firmaadi"));
        QCOMPARE(sekmeSirasi,
                 (QStringList{"firmaadi", "adres1", "adres2", "ilce", "sehir", "telefon", "fax", "vd", "vn", "yetkili",
                              "kullaniciadi", "sifre", "mail", "kargoambar", "Button2", "Button1"}));
        QVERIFY(acikKaldi);
        QCOMPARE(mesajlar(), QStringList{kGonderildi});
        QCOMPARE(kayit().mesajlar[0].kind, MessageKind::Information);

        const QVector<OutboxMessage> yeni = giden().mid(once);
        QCOMPARE(yeni.size(), 1);
        QCOMPARE(yeni[0].kind, QStringLiteral("istek"));
        QCOMPARE(yeni[0].computerId, QStringLiteral("PCYOK99"));
        QCOMPARE(yeni[0].title, QStringLiteral("B2B Yeni Kullanıcı İstek"));
        // Empty optional fields still produce their label lines, such as "Adres2: " and "Fax: ".
        // The address line keeps the two typed blanks after "Adres: ".
        QCOMPARE(yeni[0].body.split(QLatin1Char('\n')),
                 (QStringList{"Bilgisayar ID: PCYOK99", "Firma Adı: Kaya Oto", "Adres:   Cumhuriyet Cad. 3",
                              "Adres2: ", "İlçe: Merkez", "Şehir: Sivas", "Telefon: 0346 222 33 44",
                              "Fax: ", "Vergi Dairesi: Sivas", "Vergi No: ", "Yetkili: Ahmet Kaya",
                              "Kullanıcı Adı: KAYA", "Şifre: 9876", "Mail: a@kaya.example", "Kargo Ambar: "}));
    }

    void sifreDegistirmeIstegiMenudenGider()
    {
        // The form comes with the session's user and firm and the account's details from the
        // server, the cursor in the first required field still empty; each "Gönder" sends one
        // request and the form stays open.
        ustaOlarakGir();
        const int once = giden().size();
        QMap<QString, QString> acilista;
        QString baslik, odak;
        int acikKaldi = 0;
        // The action "N4" opens the request form as the password-change request for the logged-in
        // user.
        menudenAc("N4", {pencerede("kullanicikayit", [&](QWidget* f) {
                      baslik = f->windowTitle();
                      for (const QLineEdit* e : f->findChildren<QLineEdit*>())
                          acilista[e->objectName()] = e->text();
                      odak = f->focusWidget() ? f->focusWidget()->objectName() : QString();
                      eksikleriDoldur(f);
                      gonder(f);
                      // Counts how many of the two sends left the form open; both must.
                      acikKaldi += ModalSenaryo::modal() == f;
                      gonder(f);
                      acikKaldi += ModalSenaryo::modal() == f;
                      // Closing through reject ends the scenario's only step.
                      qobject_cast<QDialog*>(f)->reject();
                  })});
        QCOMPARE(baslik, QStringLiteral("Şifre Değiştirme İsteği"));
        const QMap<QString, QString> beklenen{{"firmaadi", "Usta Oto Elektrik"},
                                              {"adres1", "Sanayi Sitesi 4. Blok No: 12"},
                                              {"adres2", "Kat 1"},
                                              {"ilce", "Nilüfer"},
                                              {"sehir", "Bursa"},
                                              {"telefon", "0224 444 55 66"},
                                              {"fax", "0224 444 55 67"},
                                              {"vd", "Nilüfer"},
                                              {"vn", "1112223334"},
                                              {"yetkili", ""},
                                              {"kullaniciadi", "USTA"},
                                              {"sifre", ""},
                                              {"mail", ""},
                                              {"kargoambar", ""}};
        // Only the four fields the server does not supply start empty; focus lands in yetkili, the
        // first required one among them.
        QCOMPARE(acilista, beklenen);
        QCOMPARE(odak, QStringLiteral("yetkili"));
        QCOMPARE(acikKaldi, 2);
        QCOMPARE(mesajlar(), (QStringList{kGonderildi, kGonderildi}));

        const QVector<OutboxMessage> yeni = giden().mid(once);
        QCOMPARE(yeni.size(), 2);
        for (const OutboxMessage& m : yeni) {
            QCOMPARE(m.kind, QStringLiteral("istek"));
            QCOMPARE(m.computerId, QString::fromLatin1(kUsta));
            QCOMPARE(m.title, QStringLiteral("Şifre Değiştirme İsteği"));
            for (const char* satir :
                 {"Firma Adı: Usta Oto Elektrik", "Adres: Sanayi Sitesi 4. Blok No: 12", "Vergi No: 1112223334",
                  "Yetkili: Hasan Usta", "Kullanıcı Adı: USTA", "Şifre:   YENI99"})
                QVERIFY2(m.body.split(QLatin1Char('\n')).contains(QString::fromUtf8(satir)), satir);
        }
    }

    void alanDenetimiIlkBosAlandaDurur()
    {
        // The first empty required field, blanks counting as empty, gets the message, the focus
        // and a selected text; nothing goes to the server until all are filled.
        ustaOlarakGir();
        const int once = giden().size();
        QStringList odaklar;
        QString secili;
        menudenAc("N4", {pencerede("kullanicikayit", [&](QWidget* f) {
                      auto odakNe = [&] { odaklar << (f->focusWidget() ? f->focusWidget()->objectName() : QString()); };
                      // With every required field still empty, the first send stops at yetkili.
                      gonder(f);
                      odakNe();
                      eksikleriDoldur(f);
                      // A field of blanks and a tab counts as empty. ilce comes before mail, so
                      // this send stops at ilce even though mail is empty too.
                      alan(f, "ilce")->setText(QStringLiteral("  \t"));
                      alan(f, "mail")->clear();
                      gonder(f);
                      odakNe();
                      // The rejected field's whole text must be selected: here the two blanks and
                      // the tab.
                      secili = alan(f, "ilce")->selectedText();
                      alan(f, "ilce")->setText(QStringLiteral("Nilüfer"));
                      // With ilce filled, the third send stops at mail, the last empty required
                      // field.
                      gonder(f);
                      odakNe();
                      qobject_cast<QDialog*>(f)->reject();
                  })});
        // "Yetkili" and "Mail" are followed by two spaces before "boş", but "İlçe Adı" by one; the
        // texts are compared exactly.
        QCOMPARE(mesajlar(), (QStringList{"Yetkili  boş olamaz !", "İlçe Adı boş olamaz !", "Mail  boş olamaz !"}));
        for (const auto& m : std::as_const(kayit().mesajlar))
            QCOMPARE(m.kind, MessageKind::Warning);
        QCOMPARE(odaklar, (QStringList{"yetkili", "ilce", "mail"}));
        QCOMPARE(secili, QStringLiteral("  \t"));
        // None of the three refused sends reached the outbox.
        QCOMPARE(giden().size(), once);
    }

    void reddedilenIstekReddedilmisDiyeBildirilir()
    {
        // The server takes no request from this computer today: the user is told so, not that
        // it was sent, and the form keeps what he typed.
        ustaOlarakGir();
        // A daily limit of "0" makes the server refuse every request from this computer; cleanup
        // clears it again.
        sunucu().storage().setSetting(QStringLiteral("istek_gunluk_siniri"), QStringLiteral("0"));
        const int once = giden().size();
        QString sifre;
        bool dugme = false;
        menudenAc("N4", {pencerede("kullanicikayit", [&](QWidget* f) {
                      eksikleriDoldur(f);
                      gonder(f);
                      sifre = alan(f, "sifre")->text();
                      // After the refusal, the send button is still enabled.
                      dugme = bul<QPushButton>(f, "Button2")->isEnabled();
                      qobject_cast<QDialog*>(f)->reject();
                  })});
        QCOMPARE(mesajlar(), QStringList{kKabulEdilmedi});
        QCOMPARE(kayit().mesajlar[0].kind, MessageKind::Error);
        QCOMPARE(sifre, QStringLiteral("  YENI99"));
        QVERIFY(dugme);
        QCOMPARE(giden().size(), once);
    }

    void mailArkaPlandaGider()
    {
        // Title and text are checked first; the send runs in the background with "Gönder"
        // disabled and "Kapat" inert, takes the texts as they were when it started, and may be
        // repeated from the same form.
        ustaOlarakGir();
        const int once = giden().size();
        QString baslik, odakAcilista, odakKonu;
        bool gonderirkenDugme = true, gonderirkenAcik = false, sonraAcik = false;
        // The two leading blanks are kept: each queued mail's title must equal this text exactly.
        const QString sasi = QStringLiteral("  Şasi: WVWZZZ1JZXW000001");
        QWidget* form = nullptr;
        auto dugme = [&] { return bul<QPushButton>(form, "Button2"); };
        auto konu = [&] { return bul<QPlainTextEdit>(form, "konu"); };
        // Builds a step condition: the send button is enabled again and "Mail Gönderildi" has been
        // shown kac times. The next step therefore waits until the background send has finished.
        auto gonderildi = [&](int kac) {
            return [&, kac] { return dugme()->isEnabled() && mesajlar().count(kMailGonderildi) == kac; };
        };
        menudenAc("M1", {pencerede("mailform",
                                   [&](QWidget* f) {
                                       form = f;
                                       baslik = f->windowTitle();
                                       odakAcilista = f->focusWidget() ? f->focusWidget()->objectName() : QString();
                                       konu()->setPlainText(QStringLiteral("Merhaba"));
                                       // A title of blanks and a tab is refused with "Lütfen
                                       // Başlık Giriniz". The body of only newlines and blanks
                                       // that follows is refused with "Lütfen Konu Giriniz", and
                                       // focus moves to konu.
                                       alan(f, "baslik")->setText(QStringLiteral(" \t "));
                                       gonder(f);
                                       alan(f, "baslik")->setText(sasi);
                                       konu()->setPlainText(QStringLiteral("\n\n  \n"));
                                       gonder(f);
                                       odakKonu = f->focusWidget() ? f->focusWidget()->objectName() : QString();
                                       konu()->setPlainText(QStringLiteral("Merhaba dünya\n123"));
                                       gonder(f);
                                       // Read right after the third send starts: the button must
                                       // already be disabled.
                                       gonderirkenDugme = dugme()->isEnabled();
                                       bul<QPushButton>(f, "Button1")->click();
                                       // Neither Button1 nor close() may end the form while the
                                       // send runs.
                                       f->close();
                                       gonderirkenAcik = ModalSenaryo::modal() == f;
                                       // Typed while the first mail is still being sent; the first
                                       // mail must still carry "Merhaba dünya\n123". The next step
                                       // sends this text as the second mail.
                                       konu()->setPlainText(QStringLiteral("Bir de bu"));
                                   }),
                         {QStringLiteral("ilk gönderim"), gonderildi(1), [&] { gonder(form); }},
                         {QStringLiteral("ikinci gönderim"), gonderildi(2), [&] {
                              // Recorded after the second send finished; Button1 then closes the
                              // form, which ends the scenario.
                              sonraAcik = ModalSenaryo::modal() == form;
                              bul<QPushButton>(form, "Button1")->click();
                          }}});
        QCOMPARE(baslik, QStringLiteral("Mail Gönder"));
        QCOMPARE(odakAcilista, QStringLiteral("baslik"));
        QCOMPARE(odakKonu, QStringLiteral("konu"));
        QVERIFY(!gonderirkenDugme);
        QVERIFY(gonderirkenAcik);
        QVERIFY(sonraAcik);
        QCOMPARE(mesajlar(),
                 (QStringList{"Lütfen Başlık Giriniz !", "Lütfen Konu Giriniz !", kMailGonderildi, kMailGonderildi}));
        QCOMPARE(kayit().mesajlar[0].kind, MessageKind::Warning);
        QCOMPARE(kayit().mesajlar[2].kind, MessageKind::Information);

        const QVector<OutboxMessage> yeni = giden().mid(once);
        QCOMPARE(yeni.size(), 2);
        // The account number of USTA's server session, which each queued mail must carry.
        const qint32 carino = sunucu().storage().sessionFor(QString::fromLatin1(kUsta))->CARINO();
        for (const OutboxMessage& m : yeni) {
            QCOMPARE(m.kind, QStringLiteral("mail"));
            QCOMPARE(m.title, sasi);
            QCOMPARE(m.account, carino);
            QCOMPARE(m.recipient, QStringLiteral("selin.koc@velmora.example"));
            const QStringList satirlar = m.body.split(QLatin1Char('\n'));
            for (const char* satir : {"Firma Adı: Usta Oto Elektrik", "Adres2: Kat 1", "Fax: 0224 444 55 67",
                                      "Yetkili: Hasan Usta", "Kullanıcı Adı: USTA", "Kargo Ambar: "})
                QVERIFY2(satirlar.contains(QString::fromUtf8(satir)), satir);
            // The password checks the sender only.
            QVERIFY(!m.body.contains(QStringLiteral("4321")));
            // Neither the password value nor its label may appear in the mail body.
            QVERIFY(!m.body.contains(QStringLiteral("Şifre")));
        }
        // The last body line holds the typed text: "Merhaba dünya\n123" comes out as the quoted
        // first line, a comma and a bare 123. The single line "Bir de bu" comes out quoted alone.
        QCOMPARE(yeni[0].body.section(QLatin1Char('\n'), -1), QStringLiteral("\"Merhaba dünya\",123"));
        QCOMPARE(yeni[1].body.section(QLatin1Char('\n'), -1), QStringLiteral("\"Bir de bu\""));
    }

    void mailGidemezseMetinFormdaKalir()
    {
        // The server has no customer for the computer the form sends from: the send fails with
        // the error message, nothing is queued, the texts stay and "Gönder" works again.
        ustaOlarakGir();
        const int once = giden().size();
        // Changed after the login, so the mail goes out under a computer id the server has no
        // customer for.
        taban().bilgisayarKimligi(QString::fromLatin1(F::bilinmeyen));
        QWidget* form = nullptr;
        QString baslik, konu;
        menudenAc("M1", {pencerede("mailform",
                                   [&](QWidget* f) {
                                       form = f;
                                       alan(f, "baslik")->setText(QStringLiteral("Şasi"));
                                       bul<QPlainTextEdit>(f, "konu")->setPlainText(QStringLiteral("WVW"));
                                       gonder(f);
                                   }),
                         {QStringLiteral("hata"),
                          [&] { return bul<QPushButton>(form, "Button2")->isEnabled() && !mesajlar().isEmpty(); },
                          [&] {
                              baslik = alan(form, "baslik")->text();
                              konu = bul<QPlainTextEdit>(form, "konu")->toPlainText();
                              bul<QPushButton>(form, "Button1")->click();
                          }}});
        QCOMPARE(mesajlar(), QStringList{kMailHatasi});
        QCOMPARE(kayit().mesajlar[0].kind, MessageKind::Error);
        QCOMPARE(baslik, QStringLiteral("Şasi"));
        QCOMPARE(konu, QStringLiteral("WVW"));
        // The failed send queued nothing.
        QCOMPARE(giden().size(), once);
    }

    // Runs last: stops the server. The request form opens with what the session holds, and
    // neither form loses its texts when the send cannot reach the server.
    void sunucuYoksaFormlarMetniTutar()
    {
        ustaOlarakGir();
        // The server stops after the login, so the session already holds the user and firm but
        // nothing else can be fetched.
        QVERIFY(sunucu().stop());
        QMap<QString, QString> acilista;
        QString sifre;
        menudenAc("N4", {pencerede("kullanicikayit", [&](QWidget* f) {
                      // Only the non-empty fields are kept. Without the server, only the firm name
                      // and user name the session holds are filled.
                      for (const QLineEdit* e : f->findChildren<QLineEdit*>())
                          if (!e->text().isEmpty())
                              acilista[e->objectName()] = e->text();
                      // These required fields are filled so that the field checks pass and the
                      // send actually tries the server.
                      for (const char* a : {"adres1", "ilce", "sehir", "telefon"})
                          alan(f, a)->setText(QStringLiteral("x"));
                      eksikleriDoldur(f);
                      gonder(f);
                      sifre = alan(f, "sifre")->text();
                      qobject_cast<QDialog*>(f)->reject();
                  })});
        QCOMPARE(acilista, (QMap<QString, QString>{{"firmaadi", "Usta Oto Elektrik"}, {"kullaniciadi", "USTA"}}));
        QCOMPARE(sifre, QStringLiteral("  YENI99"));
        // Opening the form and one send together produce two connection messages, and the typed
        // password stays in the form.
        QCOMPARE(mesajlar(), (QStringList{kBaglantiMesaji, kBaglantiMesaji}));

        // Cleared so the mail part is checked only against its own message.
        kayit().mesajlar.clear();
        QWidget* form = nullptr;
        QString konu;
        menudenAc("M1", {pencerede("mailform",
                                   [&](QWidget* f) {
                                       form = f;
                                       alan(f, "baslik")->setText(QStringLiteral("Şasi"));
                                       bul<QPlainTextEdit>(f, "konu")->setPlainText(QStringLiteral("WVW"));
                                       gonder(f);
                                   }),
                         {QStringLiteral("bağlantı mesajı"),
                          [&] { return bul<QPushButton>(form, "Button2")->isEnabled() && !mesajlar().isEmpty(); },
                          [&] {
                              konu = bul<QPlainTextEdit>(form, "konu")->toPlainText();
                              bul<QPushButton>(form, "Button1")->click();
                          }}});
        // The mail send also fails with the connection message, and its text stays in the form.
        QCOMPARE(mesajlar(), QStringList{kBaglantiMesaji});
        QCOMPARE(konu, QStringLiteral("WVW"));
    }
};

QTEST_MAIN(TestIstekler)
#include "test_istekler.moc"
