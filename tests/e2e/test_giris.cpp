// Start-up, login and leaving, against a real server with a fixture database.

#include "app/Unit1.h"
#include "platform/ini_file.h"
#include "platform/tasks.h"
#include "remote/proxim.h"
#include "session/baglantiu.h"
#include "session/girisformu.h"
#include "support/pencere_testi.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QTimer>

using namespace velmora;
using F = FixtureKullanicilari;

namespace {

// After the named message, "Vazgeç" of the login dialog.
ModalSenaryo::Adim mesajdanSonraVazgec(KancaKayitlari& kayit, const QString& mesaj)
{
    // Covers start-up, login and leaving against a server started once with the order fixture.
    // basla sets the computer identity, arms a ModalSenaryo with the dialog steps and then builds
    // TForm1, whose constructor runs the login, so the steps play during construction and the name
    // of a stuck step is handed back afterwards. The hook records returned by kayit (messages,
    // queued answers, sounds, terminations, opened items and waits) are what the tests compare
    // against. init sets client version 18 each time, so a version changed by one test does not
    // reach the next. iniOku reads the saved settings with Python's configparser, so the file must
    // also be valid for a second INI reader.
    return {mesaj,
            [&kayit, mesaj] {
                // The step is ready only when the warning is recorded and the login form's Button1
                // is enabled again, that is, when the failed attempt has finished.
                return kayit.mesajVar(mesaj) && girisFormu() && bul<QPushButton>(girisFormu(), "Button1")->isEnabled();
            },
            [] { bul<QPushButton>(girisFormu(), "Button2")->click(); }};
}

QMap<QString, QString> iniOku(const QString& yol)
{
    // Another INI reader must read the same values back.
    QProcess python;
    // python3 must be on the PATH; the file path reaches the script as argv[1], and each option of
    // section kullanici is printed as key, tab, value.
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"),
                                             QStringLiteral("import configparser,sys\n"
                                                            "c=configparser.ConfigParser()\n"
                                                            "c.read(sys.argv[1], encoding='utf-8')\n"
                                                            "for k,v in c['kullanici'].items(): print(k+'\\t'+v)\n"),
                                             yol});
    // If Python is missing or fails, the output is empty and so is the map; value() then returns
    // empty strings, so checks for non-empty values fail.
    python.waitForFinished(10000);
    QMap<QString, QString> degerler;
    for (const QString& satir :
         QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        degerler.insert(satir.section(QLatin1Char('\t'), 0, 0), satir.section(QLatin1Char('\t'), 1));
    return degerler;
}

} // namespace

class TestGiris : public PencereTesti {
    Q_OBJECT

    QString ayarDosyasi() const { return Tgirisform::ayarDosyasi(); }

    // Builds the main window (which runs the login) while `adimlar` play.
    std::unique_ptr<TForm1> basla(const char* bilgisayar, QVector<ModalSenaryo::Adim> adimlar,
                                  QString* takilan = nullptr)
    {
        // Set before the window exists, because the constructor's login sends this identity.
        taban().bilgisayarKimligi(QString::fromLatin1(bilgisayar));
        // The scenario must exist before the form is constructed so that its steps are ready when
        // the modal login dialog opens.
        ModalSenaryo senaryo(std::move(adimlar));
        auto form = std::make_unique<TForm1>();
        // Read while the scenario is still alive; an empty name means every step ran.
        if (takilan)
            *takilan = senaryo.takilanAdim();
        return form;
    }

    std::unique_ptr<TForm1> bayiGirisi()
    {
        QString takilan;
        auto form =
            basla(F::bayi, {ModalSenaryo::girisiDoldur(QStringLiteral("BAYI"), QStringLiteral("1234"))}, &takilan);
        // Wrapped in a void lambda because QVERIFY2 returns from the enclosing function, and this
        // one returns a pointer.
        [&] { QVERIFY2(takilan.isEmpty(), qPrintable(takilan)); }();
        return form;
    }

    // Empties the dealer's basket on the server, then puts one line in it when `satirVar`.
    void sunucudakiSepet(bool satirVar)
    {
        // The dealer's session as the server stores it, used to make calls for that account
        // directly, without the client's login.
        const std::optional<TSonucBilgisi> bilgi = sunucu().storage().sessionFor(QString::fromLatin1(F::bayi));
        QVERIFY(bilgi);
        const auto bOturumu = oturumluBaglanti(sunucu().port(), F::bayi);
        ServerConnection& b = *bOturumu;
        TServerMethods1Client proxy(b);
        // The basket is emptied first, so with satirVar false the close tests see an empty basket.
        proxy.SepetHepsiniSil(kopyasi(*bilgi));
        if (!satirVar)
            return;
        // The stock number comes from the search result's STOK_STOKNO column; exactly one row is
        // expected for the code.
        const Table stok = *proxy.StokAraVelmora2(QStringLiteral("BLT-1001"), kopyasi(*bilgi));
        QCOMPARE(stok.rows.size(), 1);
        const int stokno = stok.rows[0][stok.columnIndex(QStringLiteral("STOK_STOKNO"))].toInt();
        // The adding call is expected to report 1; any other value fails the test before the
        // window is built.
        QCOMPARE(proxy.SepetEkle2(kopyasi(*bilgi), bilgi->CARINO(), stokno, QStringLiteral("BLT-1001"), QString(), 12,
                                  18, 0, 0, bilgi->Sirano(), 0, 0, 0, 0),
                 1);
    }

private slots:
    void initTestCase() { sunucuyuBaslat(siparisFixtureKur); }

    void init()
    {
        testeBasla();
        // Rows 17 and 19 of farkliSurumGuncellemeyeGider trigger the update, so the version is set
        // back here before each test.
        sunucu().storage().setClientVersion(18);
    }

    void cleanup() { testiBitir(); }

    void cleanupTestCase() { sunucuyuKapat(); }

    void girisKabulEdilir()
    {
        // No settings file exists before the first login, so the file checked below is the one
        // this login wrote.
        QVERIFY(!QFile::exists(ayarDosyasi()));
        auto form = bayiGirisi();
        QVERIFY(form->girisYapildi());
        QVERIFY(kayit().sonlandirmalar.isEmpty());
        const TSonucBilgisi& sbilgi = form->oturumBilgisi();
        QCOMPARE(sbilgi.ADI(), QStringLiteral("BAYI"));
        QCOMPARE(sbilgi.CariAdi(), QStringLiteral("Özgür Oto Yedek Parça Ltd. Şti."));
        QCOMPARE(sbilgi.BILGISAYARID(), QString::fromLatin1(F::bayi));
        QCOMPARE(sbilgi.Disip(), QStringLiteral("127.0.0.1"));
        // The echo answered the server's public address: inside the network, the local one is used.
        QCOMPARE(form->baglanti().hostName(), QStringLiteral("localhost"));

        // The start-up task fills the header once the event loop runs.
        QTRY_COMPARE(bul<QLabel>(form.get(), "kullanicilbl")->text(), QStringLiteral("BAYI"));
        // Read after the QTRY above, which waited for the start-up task that fills all the header
        // labels.
        QCOMPARE(bul<QLabel>(form.get(), "cariadilbl")->text(), QStringLiteral("Özgür Oto Yedek Parça Ltd. Şti."));
        QCOMPARE(bul<QLabel>(form.get(), "saticilbl")->text(),
                 QStringLiteral("Kemal Aydın Telefonu: 0532 555 11 22 email: kemal.aydin@velmora.example"));
        QCOMPARE(form->windowTitle(), QStringLiteral("Velmora Otomotiv Sipariş Programı"));

        // With "Beni hatırla" checked, name, password and the flag as 1 are written.
        const auto ini = iniOku(ayarDosyasi());
        QCOMPARE(ini.value(QStringLiteral("isim")), QStringLiteral("BAYI"));
        QCOMPARE(ini.value(QStringLiteral("sifre")), QStringLiteral("1234"));
        QCOMPARE(ini.value(QStringLiteral("hatırla")), QStringLiteral("1"));
        // The file holds the password, so neither group nor others may read it.
        QCOMPARE(QFile::permissions(ayarDosyasi()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
    }

    // Without "Beni hatırla" the file keeps neither name nor password, and the next start shows
    // empty fields; the session works all the same.
    void hatirlanmayanGirisAyaraYazilmaz()
    {
        QString takilan;
        // The form is filled by hand instead of with girisiDoldur, so the check box can be cleared
        // first; Return in the password field submits.
        auto form = basla(F::bayi,
                          {{QStringLiteral("giriş formu"), ModalSenaryo::modalAcik("girisform"),
                            [] {
                                QWidget* f = girisFormu();
                                bul<QCheckBox>(f, "benihatirla")->setChecked(false);
                                bul<QLineEdit>(f, "adi")->setText(QStringLiteral("BAYI"));
                                auto* sifreKutusu = bul<QLineEdit>(f, "sifre");
                                sifreKutusu->setText(QStringLiteral("1234"));
                                QTest::keyClick(sifreKutusu, Qt::Key_Return);
                            }}},
                          &takilan);
        QVERIFY2(takilan.isEmpty(), qPrintable(takilan));
        QVERIFY(form->girisYapildi());
        QVERIFY(!form->baglanti().sessionToken().isEmpty());
        const auto ini = iniOku(ayarDosyasi());
        QCOMPARE(ini.value(QStringLiteral("isim")), QString());
        QCOMPARE(ini.value(QStringLiteral("sifre")), QString());
        QCOMPARE(ini.value(QStringLiteral("hatırla")), QStringLiteral("0"));
        // A new login form reads the file when constructed, so this shows what the next start
        // would display.
        Tgirisform sonraki(nullptr);
        QVERIFY(!bul<QCheckBox>(&sonraki, "benihatirla")->isChecked());
        QCOMPARE(bul<QLineEdit>(&sonraki, "adi")->text(), QString());
        QCOMPARE(bul<QLineEdit>(&sonraki, "sifre")->text(), QString());
    }

    void hatirlananKullaniciDoldurulur_data()
    {
        QTest::addColumn<bool>("hatirla");
        QTest::newRow("hatırla") << true;
        QTest::newRow("hatırlama") << false;
    }

    void hatirlananKullaniciDoldurulur()
    {
        QFETCH(bool, hatirla);
        // Written before the form is created, because the form reads the file in its constructor.
        IniFile ini(ayarDosyasi());
        ini.writeString(QStringLiteral("kullanici"), QStringLiteral("isim"), QStringLiteral("BAYI"));
        ini.writeString(QStringLiteral("kullanici"), QStringLiteral("sifre"), QStringLiteral("1234"));
        ini.writeBool(QStringLiteral("kullanici"), QStringLiteral("hatırla"), hatirla);
        ini.save();
        Tgirisform f(nullptr);
        QCOMPARE(bul<QCheckBox>(&f, "benihatirla")->isChecked(), hatirla);
        // With the flag cleared, the stored name and password are not shown even though the file
        // holds them.
        QCOMPARE(bul<QLineEdit>(&f, "adi")->text(), hatirla ? QStringLiteral("BAYI") : QString());
        QCOMPARE(bul<QLineEdit>(&f, "sifre")->text(), hatirla ? QStringLiteral("1234") : QString());
    }

    void ilkAcilistaAlanlarBosKutuIsaretli()
    {
        Tgirisform f(nullptr);
        auto* adi = bul<QLineEdit>(&f, "adi");
        // Without a settings file the box starts checked and the fields start empty.
        QVERIFY(bul<QCheckBox>(&f, "benihatirla")->isChecked());
        QVERIFY(adi->text().isEmpty());
        QCOMPARE(bul<QLineEdit>(&f, "sifre")->echoMode(), QLineEdit::Password);
        // Typed letters become upper case.
        QTest::keyClicks(adi, QStringLiteral("bayi"));
        // The lower-case keystrokes come out in upper case.
        QCOMPARE(adi->text(), QStringLiteral("BAYI"));
    }

    void girisReddedilir_data()
    {
        QTest::addColumn<QByteArray>("bilgisayar");
        QTest::addColumn<QString>("ad");
        QTest::addColumn<QString>("sifre");
        QTest::addColumn<bool>("ayarYazilir");
        // The dotted capital İ makes a name different from the account name BAYI.
        QTest::newRow("yanlış ad") << QByteArray(F::bayi) << "BAYİ"
                                   << "1234" << false;
        QTest::newRow("yanlış şifre") << QByteArray(F::bayi) << "BAYI"
                                      << "4321" << false;
        // The passive account gets the same warning, but its settings file is written, with the
        // name that was typed.
        QTest::newRow("pasif hesap") << QByteArray(F::pasif) << "PASIF"
                                     << "1234" << true;
    }

    void girisReddedilir()
    {
        QFETCH(QByteArray, bilgisayar);
        QFETCH(QString, ad);
        QFETCH(QString, sifre);
        QFETCH(bool, ayarYazilir);
        const QString mesaj = QStringLiteral("Kullanıcı Adı ve Şifre Hatalı Lütfen Tekrar Deneyiniz !");
        QString takilan;
        // The wrong login ends in the warning, and the cancel step then closes the form.
        auto form = basla(bilgisayar.constData(),
                          {ModalSenaryo::girisiDoldur(ad, sifre), mesajdanSonraVazgec(kayit(), mesaj)}, &takilan);
        QVERIFY2(takilan.isEmpty(), qPrintable(takilan));
        QVERIFY(!form->girisYapildi());
        // value(0, -1) gives −1 when no termination was recorded, so the check fails unless the
        // first exit code is 0.
        QCOMPARE(kayit().sonlandirmalar.value(0, -1), 0);
        QCOMPARE(kayit().mesajlar.size(), 1);
        QCOMPARE(kayit().mesajlar[0].kind, MessageKind::Warning);
        // Only the passive-account row writes the file; the two wrong-credential rows leave none
        // behind.
        QCOMPARE(QFile::exists(ayarDosyasi()), ayarYazilir);
        if (ayarYazilir)
            QCOMPARE(iniOku(ayarDosyasi()).value(QStringLiteral("isim")), ad);
    }

    void bosAdVeSifreUyarir()
    {
        Tgirisform f(nullptr);
        auto* adi = bul<QLineEdit>(&f, "adi");
        // Return in the empty name field warns; then, with a name but no password, Return in the
        // password field warns again.
        QTest::keyClick(adi, Qt::Key_Return);
        adi->setText(QStringLiteral("BAYI"));
        QTest::keyClick(bul<QLineEdit>(&f, "sifre"), Qt::Key_Return);
        // Exactly two messages, both from the standard box, each with the Hand sound.
        QCOMPARE(kayit().mesajlar.size(), 2);
        QCOMPARE(kayit().mesajlar[0].text, QStringLiteral("Lütfen kullanıcı adını giriniz !"));
        QCOMPARE(kayit().mesajlar[1].text, QStringLiteral("Lütfen kullanıcı şifresini giriniz !"));
        QCOMPARE(kayit().mesajlar[0].source, MessageSource::StandardBox);
        QCOMPARE(kayit().sesler, (QVector<SystemSound>{SystemSound::Hand, SystemSound::Hand}));
        // Button1 still enabled shows that no login attempt started.
        QVERIFY(bul<QPushButton>(&f, "Button1")->isEnabled()); // nothing started
    }

    void bilinmeyenBilgisayarKayitIstegineGider()
    {
        // Even with a wrong password the request form comes, and the program ends after it.
        QString takilan;
        // An unknown computer reaches the request form whatever the credentials; closing that form
        // ends the program with 0 and no message.
        auto form = basla(F::bilinmeyen,
                          {ModalSenaryo::girisiDoldur(QStringLiteral("KIMSE"), QStringLiteral("0000")),
                           ModalSenaryo::pencereyiKapat("kullanicikayit")},
                          &takilan);
        QVERIFY2(takilan.isEmpty(), qPrintable(takilan));
        QVERIFY(!form->girisYapildi());
        QCOMPARE(kayit().sonlandirmalar.value(0, -1), 0);
        QVERIFY(kayit().mesajlar.isEmpty());
    }

    void farkliSurumGuncellemeyeGider_data()
    {
        QTest::addColumn<int>("surum");
        QTest::newRow("17") << 17;
        QTest::newRow("19") << 19;
    }

    void farkliSurumGuncellemeyeGider()
    {
        QFETCH(int, surum);
        // Any version other than 18, which init sets, sends the login to the update.
        sunucu().storage().setClientVersion(surum);
        QString takilan;
        auto form =
            basla(F::bayi, {ModalSenaryo::girisiDoldur(QStringLiteral("BAYI"), QStringLiteral("1234"))}, &takilan);
        QVERIFY2(takilan.isEmpty(), qPrintable(takilan));
        // The fixture serves no installer: the update window says so and ends the program; when
        // it returns all the same, the login goes on.
        QCOMPARE(kayit().sonlandirmalar, QVector<int>{0});
        // The failed download is reported with the HTTP status in the text.
        QVERIFY(kayit().mesajVar(QStringLiteral("Hata Oluştu !\r\nHata: Kurulum dosyası alınamadı (HTTP 404)")));
        // The recorded termination does not stop the test run, so the login continues and
        // completes with the server's version.
        QVERIFY(form->girisYapildi());
        QCOMPARE(form->oturumBilgisi().Version(), surum);
    }

    void temsilciCariSecimineGider_data()
    {
        QTest::addColumn<bool>("kabul");
        QTest::newRow("seçti") << true;
        QTest::newRow("vazgeçti") << false;
    }

    void temsilciCariSecimineGider()
    {
        QFETCH(bool, kabul);
        QString takilan;
        // After the representative logs in, the customer selection opens; closing it with kabul
        // true accepts, and false cancels.
        auto form = basla(F::temsilci,
                          {ModalSenaryo::girisiDoldur(QStringLiteral("TEMSILCI"), QStringLiteral("1234")),
                           ModalSenaryo::pencereyiKapat("seccari", kabul)},
                          &takilan);
        QVERIFY2(takilan.isEmpty(), qPrintable(takilan));
        // Accepting completes the login with no termination; cancelling ends the program.
        QCOMPARE(form->girisYapildi(), kabul);
        QCOMPARE(kayit().sonlandirmalar.isEmpty(), kabul);
    }

    void vazgecSifirIleBiter()
    {
        QString takilan;
        // Cancelling the login form ends the program with exit code 0 and no login.
        auto form = basla(F::bayi,
                          {{QStringLiteral("vazgeç"), ModalSenaryo::modalAcik("girisform"),
                            [] { bul<QPushButton>(girisFormu(), "Button2")->click(); }}},
                          &takilan);
        QVERIFY2(takilan.isEmpty(), qPrintable(takilan));
        QVERIFY(!form->girisYapildi());
        QCOMPARE(kayit().sonlandirmalar.value(0, -1), 0);
    }

    void kullaniciTipineUyarlanir_data()
    {
        QTest::addColumn<QByteArray>("bilgisayar");
        QTest::addColumn<QString>("ad");
        QTest::addColumn<bool>("cariSecimi");
        QTest::addColumn<bool>("raporlar");
        QTest::addColumn<bool>("kampanyali");
        // Per user type: the customer selection button, the R1 reports action and the campaign
        // tab; only types 1 and 2 get a customer selection to close.
        QTest::newRow("tip 1") << QByteArray(F::temsilci) << "TEMSILCI" << true << true << true;
        QTest::newRow("tip 2") << QByteArray(F::tip2) << "YONETICI" << true << true << true;
        QTest::newRow("tip 3") << QByteArray(F::bayi) << "BAYI" << false << false << true;
        QTest::newRow("tip 4") << QByteArray(F::tip4) << "KAMPANYASIZ" << false << false << false;
    }

    void kullaniciTipineUyarlanir()
    {
        QFETCH(QByteArray, bilgisayar);
        QFETCH(QString, ad);
        QFETCH(bool, cariSecimi);
        QFETCH(bool, raporlar);
        QFETCH(bool, kampanyali);
        QVector<ModalSenaryo::Adim> adimlar{ModalSenaryo::girisiDoldur(ad, QStringLiteral("1234"))};
        // Without accepting the customer selection these types would not complete the login.
        if (cariSecimi)
            adimlar.append(ModalSenaryo::pencereyiKapat("seccari", true));
        QString takilan;
        auto form = basla(bilgisayar.constData(), adimlar, &takilan);
        QVERIFY2(takilan.isEmpty(), qPrintable(takilan));
        QVERIFY(form->girisYapildi());
        // isHidden is used because the window is never shown, and isVisible of a child widget is
        // false while its window is hidden.
        QCOMPARE(!bul<QPushButton>(form.get(), "musteritus")->isHidden(), cariSecimi);
        QCOMPARE(bul<QAction>(form.get(), "R1")->isVisible(), raporlar);
        const auto* sayfalar = bul<QTabWidget>(form.get(), "sPageControl1");
        // The campaign tab is hidden through the tab widget, so its visibility is read from there.
        QCOMPARE(sayfalar->isTabVisible(sayfalar->indexOf(bul<QWidget>(form.get(), "skampanyali"))), kampanyali);
    }

    void kapatmaSorulari_data()
    {
        QTest::addColumn<bool>("sepetteVar");
        QTest::addColumn<QVector<MessageResult>>("cevaplar");
        QTest::addColumn<QStringList>("sorular");
        QTest::addColumn<bool>("kapanir");
        QTest::addColumn<bool>("sepetSekmesi");
        const QString sepet = QStringLiteral("Sepette ürünler bulunmaktadır. !\r\nKontrol Etmek İster misiniz !");
        const QString cikis = QStringLiteral("Programdan Çıkmak İstiyor musunuz ?");
        using R = MessageResult;
        // A basket with lines asks about it first; Yes shows the basket tab and stays open, No
        // goes on to the exit question, whose Yes closes the window.
        QTest::newRow("sepete bak") << true << QVector<R>{R::Yes} << QStringList{sepet} << false << true;
        QTest::newRow("sepete bakma, kalma")
            << true << QVector<R>{R::No, R::No} << QStringList{sepet, cikis} << false << false;
        QTest::newRow("sepete bakma, çık")
            << true << QVector<R>{R::No, R::Yes} << QStringList{sepet, cikis} << true << false;
        QTest::newRow("boş sepet, kalma") << false << QVector<R>{R::No} << QStringList{cikis} << false << false;
        QTest::newRow("boş sepet, çık") << false << QVector<R>{R::Yes} << QStringList{cikis} << true << false;
    }

    void kapatmaSorulari()
    {
        QFETCH(bool, sepetteVar);
        QFETCH(QVector<MessageResult>, cevaplar);
        QFETCH(QStringList, sorular);
        QFETCH(bool, kapanir);
        QFETCH(bool, sepetSekmesi);
        // The basket on the server, as the basket tab sees it when it reloads.
        sunucudakiSepet(sepetteVar);
        // The login comes after the basket is prepared, so the basket tab loads what the server
        // holds.
        auto form = bayiGirisi();
        QVERIFY(form->girisYapildi());
        // Shown and exposed so that isVisible afterwards tells whether closing hid the window.
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // Visiting the basket tab loads it; returning to the stock list lets a later switch to the
        // basket be detected.
        onKapi::sekmeyeGec(form.get(), "ssepet");
        onKapi::sekmeyeGec(form.get(), "sstoklistesi");
        // Logouts recorded so far are counted, so the check below can demand exactly one more.
        const auto oncekiGunluk = sunucu().storage().sessionLog();
        const int oncekiCikislar = int(std::count_if(oncekiGunluk.begin(), oncekiGunluk.end(),
                                                     [](const auto& s) { return s.event == QLatin1String("cikis"); }));
        // Messages from the login are cleared so that only the close questions are compared; the
        // answers are consumed in order.
        kayit().mesajlar.clear();
        kayit().cevaplar = cevaplar;

        // G1 should raise the same questions as closing the window.
        onKapi::tetikle(form.get(), "G1"); // "Çıkış" behaves like the close box
        QStringList sorulan;
        // Every question is a Yes/No confirmation with Yes as the default.
        for (const auto& m : kayit().mesajlar) {
            sorulan << m.text;
            QCOMPARE(m.kind, MessageKind::Confirmation);
            QCOMPARE(m.buttons, MessageButton::Yes | MessageButton::No);
            QCOMPARE(m.defaultButton, MessageButton::Yes);
        }
        QCOMPARE(sorulan, sorular);
        QCOMPARE(form->isVisible(), !kapanir);
        // The basket tab is current only in the row whose answer asked to see the basket.
        QCOMPARE(onKapi::gecerliSekme(form.get()) == QLatin1String("ssepet"), sepetSekmesi);
        if (kapanir) {
            // The logout notice reaches the server, then the process ends with 0.
            QTRY_COMPARE(kayit().sonlandirmalar, QVector<int>{0});
            // Read after termination, when the logout has reached the server's session log.
            const auto gunluk = sunucu().storage().sessionLog();
            const int cikislar = int(std::count_if(gunluk.begin(), gunluk.end(),
                                                   [](const auto& s) { return s.event == QLatin1String("cikis"); }));
            QCOMPARE(cikislar, oncekiCikislar + 1);
            // The newest log entry belongs to the dealer who left.
            QCOMPARE(gunluk.last().record.ADI(), QStringLiteral("BAYI"));
        } else {
            // The task work and pending events are drained, so a late termination would still be
            // recorded before the check.
            waitForTaskWork();
            QApplication::processEvents();
            QVERIFY(kayit().sonlandirmalar.isEmpty());
        }
    }

    void siteMenusuAcarVeAramayaDoner()
    {
        auto form = bayiGirisi();
        QVERIFY(form->girisYapildi());
        auto* SiteMenusu = bul<QAction>(form.get(), "SiteMenusu");
        auto* araedit = bul<QLineEdit>(form.get(), "araedit");
        QVERIFY(!SiteMenusu->text().isEmpty());
        araedit->setText(QStringLiteral("FİLTRE"));
        SiteMenusu->trigger();
        // The site action records exactly one opened item.
        QCOMPARE(kayit().acilanlar.size(), 1);
        // The search text is selected afterwards, ready to be typed over.
        QCOMPARE(araedit->selectedText(), QStringLiteral("FİLTRE"));
    }

    void baglantiKontroluKapaliPort_data()
    {
        QTest::addColumn<int>("mesajgoster");
        QTest::addColumn<int>("mesajSayisi");
        QTest::newRow("mesajlı") << 1 << 1;
        QTest::newRow("mesajsız") << 0 << 0;
    }

    void baglantiKontroluKapaliPort()
    {
        QFETCH(int, mesajgoster);
        QFETCH(int, mesajSayisi);
        // Each wait takes a little time, as a real one would; the user-interface thread's
        // event loop keeps running meanwhile (a timer of the window ticks).
        auto& bekleme = systemHooks().retryWait;
        // The hook as it was, which the tests count through; the replacement calls it first so
        // waits are still counted.
        const auto sayici = bekleme;
        // The 15 ms sleep per wait gives the retry loop some duration, so the timer below can
        // prove the event loop keeps running during it.
        bekleme = [sayici](std::chrono::milliseconds sure) {
            sayici(sure);
            QThread::msleep(15);
        };
        // The guard restores the hook when the function returns, including after a failed check,
        // so later tests get the counting hook back.
        const auto eskiHali = qScopeGuard([&bekleme, sayici] { bekleme = sayici; });
        // A 5 ms timer counts ticks; 11 waits of 15 ms take about 165 ms, so at least 5 ticks are
        // only missed if events are not processed during the retries.
        int tikler = 0;
        QTimer saat;
        saat.setInterval(5);
        connect(&saat, &QTimer::timeout, [&tikler] { ++tikler; });
        saat.start();
        // Nothing listens on port 1 of loopback: every attempt is refused.
        ServerConnection baglanti(QStringLiteral("127.0.0.1"), 1);
        // The check fails for the closed port whether or not a message is wanted.
        QVERIFY(!BaglantiKontrol(baglanti, mesajgoster));
        // Eleven waits are recorded before the check gives up.
        QCOMPARE(kayit().beklemeler, 11);
        QVERIFY2(tikler >= 5, qPrintable(QStringLiteral("%1 ticks").arg(tikler)));
        // The error message appears only when mesajgoster is 1.
        QCOMPARE(kayit().mesajlar.size(), mesajSayisi);
        if (mesajSayisi) {
            QCOMPARE(kayit().mesajlar[0].text, QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"));
            QCOMPARE(kayit().mesajlar[0].kind, MessageKind::Error);
        }
        // The same check against the running server opens at once.
        ServerConnection acik(QStringLiteral("127.0.0.1"), sunucu().port());
        // Against the running server the connection opens on the first try.
        QVERIFY(BaglantiKontrol(acik, 1));
        // Still 11: a successful check adds no wait.
        QCOMPARE(kayit().beklemeler, 11);
    }
};

QTEST_MAIN(TestGiris)
#include "test_giris.moc"
