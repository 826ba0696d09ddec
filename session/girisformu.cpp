/*
 * Runs the login dialog: it builds the form, restores the remembered user, turns Enter in either
 * field into the next step, and runs the network work in two background stages. Button1Click first
 * finds the public address with DisIpAl and passes it to Devamet. Devamet chooses the server host
 * from that address and fetches the session record on a clone of the connection through
 * GirisBilgisiAl. Back on this thread, the result either opens the update window or the
 * registration form, or checks the credentials and then sets the session token, asks for a
 * customer and accepts. The shared flag m_iptal lets background retries stop once the dialog is
 * gone, and the bagim and Bilgim fields must be set before the first click.
 */
#include "girisformu.h"

#include "baglantiu.h"
#include "dosyaindiru.h"
#include "kullanicikayitu.h"
#include "platform/http_get.h"
#include "platform/ini_file.h"
#include "platform/system_hooks.h"
#include "platform/tasks.h"
#include "platform/ui/busy_indicator.h"
#include "program_ayarlari.h"
#include "records/yontem_katalogu.h"
#include "uzak_cagri.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

using namespace std::chrono_literals;
using velmora::systemHooks;

namespace {

// The settings section and keys shared by AyarOku and AyarKaydet.
const QString kBolum = QStringLiteral("kullanici");
const QString kIsim = QStringLiteral("isim");
const QString kSifre = QStringLiteral("sifre");
const QString kHatirla = QStringLiteral("hatırla");

// The dialog's picture: the distributor's name on a steel-blue band.
QPixmap arkaPlanResmi()
{
    // The picture is a fixed 420 by 110 pixels, and the dialog's fixed size is derived from it
    // through the layout.
    QPixmap resim(420, 110);
    QPainter p(&resim);
    QLinearGradient g(0, 0, 420, 110);
    g.setColorAt(0, QColor(22, 52, 88));
    g.setColorAt(1, QColor(58, 110, 165));
    p.fillRect(resim.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 60), 6));
    p.drawEllipse(QPointF(384, 55), 28, 28);
    p.drawEllipse(QPointF(384, 55), 11, 11);
    QFont f(QStringLiteral("DejaVu Sans"), 18, QFont::Bold);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(20, 18, 320, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("VELMORA OTOMOTİV"));
    f.setPointSize(10);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRect(20, 60, 320, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Online Sipariş"));
    return resim;
}

// Every typed letter becomes upper case.
void buyukHarfZorla(QLineEdit* alan)
{
    // textEdited fires only for the user's edits and not for setText, so rewriting the text here
    // does not trigger the handler again. The cursor is saved because setText moves it to the end:
    // typing "a" after "AB" gives "ABA" with the cursor still after the third letter.
    QObject::connect(alan, &QLineEdit::textEdited, alan, [alan](const QString& metin) {
        const QString buyuk = metin.toUpper();
        // Text that is already upper case is left alone, so the cursor and selection are not
        // disturbed.
        if (buyuk == metin)
            return;
        const int imlec = alan->cursorPosition();
        alan->setText(buyuk);
        alan->setCursorPosition(imlec);
    });
}

} // namespace

Tgirisform::Tgirisform(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("girisform"));
    setWindowTitle(QStringLiteral("Giriş"));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(arkaPlanResmi());
    RxLabel1 = new QLabel(
        QStringLiteral("Sanayi Mah. Yedek Parça Cad. No: 18 Kartal / İstanbul\nTel: 0 (216) 555 18 18"), this);
    RxLabel1->setObjectName(QStringLiteral("RxLabel1"));
    RxLabel1->setAlignment(Qt::AlignCenter);

    adi = new QLineEdit(this);
    adi->setObjectName(QStringLiteral("adi"));
    sifre = new QLineEdit(this);
    sifre->setObjectName(QStringLiteral("sifre"));
    sifre->setEchoMode(QLineEdit::Password);
    buyukHarfZorla(adi);
    buyukHarfZorla(sifre);
    benihatirla = new QCheckBox(QStringLiteral("Beni hatırla"), this);
    benihatirla->setObjectName(QStringLiteral("benihatirla"));
    // Checked is the default when there is no settings file; AyarOku overrides it when the file
    // exists.
    benihatirla->setChecked(true);

    Button1 = new QPushButton(QStringLiteral("Giriş"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Vazgeç"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    // No button becomes the dialog's default, so Enter is handled only by the event filter on the
    // two fields.
    for (QPushButton* b : {Button1, Button2}) {
        b->setAutoDefault(false);
        b->setMinimumHeight(30);
    }
    RxGIFAnimator1 = new velmora::BusyIndicator(this);
    RxGIFAnimator1->setObjectName(QStringLiteral("RxGIFAnimator1"));
    RxGIFAnimator1->setFixedSize(28, 28);

    auto* form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral(" Kullanıcı Adı:"), this), 0, 0);
    form->addWidget(adi, 0, 1, 1, 2);
    form->addWidget(new QLabel(QStringLiteral(" Şifre:"), this), 1, 0);
    form->addWidget(sifre, 1, 1, 1, 2);
    form->addWidget(benihatirla, 2, 1);
    form->addWidget(RxGIFAnimator1, 2, 2, Qt::AlignRight);
    auto* dugmeler = new QHBoxLayout;
    dugmeler->addStretch();
    dugmeler->addWidget(Button1);
    dugmeler->addWidget(Button2);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 12);
    layout->addWidget(Image1);
    layout->addWidget(RxLabel1);
    auto* icerik = new QVBoxLayout;
    icerik->setContentsMargins(16, 8, 16, 0);
    icerik->addLayout(form);
    icerik->addLayout(dugmeler);
    layout->addLayout(icerik);
    // Taken after every widget has been added, so the fixed size matches the finished layout.
    setFixedSize(sizeHint());

    connect(Button1, &QPushButton::clicked, this, [this] { velmora::guarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { velmora::guarded([this] { Button2Click(); }); });
    // Enter in either field is routed through eventFilter to adiKeyDown or sifreKeyDown.
    adi->installEventFilter(this);
    sifre->installEventFilter(this);

    // FormCreate
    idsi = BilgisayarIdAl();
    // Runs before the focus is set, so a remembered name and password are already in place when
    // the form appears.
    AyarOku();
    adi->setFocus();
    // Centres the dialog in the primary screen's available area; without a screen it stays where
    // it was placed.
    if (const QScreen* ekran = QGuiApplication::primaryScreen())
        move(ekran->availableGeometry().center() - rect().center());
}

// The background tasks hold their own copies of the shared pointer, so the flag outlives this
// dialog and they can still read it.
Tgirisform::~Tgirisform()
{
    // A lookup still retrying in the background gives up.
    m_iptal->store(true);
}

QString Tgirisform::ayarDosyasi()
{
    return QDir(AyarKlasoru()).filePath(QStringLiteral("ayar.ini"));
}

void Tgirisform::AyarOku()
{
    const velmora::IniFile ini(ayarDosyasi());
    // Without a settings file, the constructor's defaults stay: the box is checked and both fields
    // are empty.
    if (!ini.exists())
        return;
    // A missing key counts as checked.
    benihatirla->setChecked(ini.readBool(kBolum, kHatirla, true));
    if (benihatirla->isChecked()) {
        adi->setText(ini.readString(kBolum, kIsim));
        sifre->setText(ini.readString(kBolum, kSifre));
    }
}

// Name and password are kept only when the user asked to be remembered.
void Tgirisform::AyarKaydet()
{
    // All three keys are written every time, so unchecking the box overwrites the stored name and
    // password with empty strings.
    velmora::IniFile ini(ayarDosyasi());
    const bool hatirla = benihatirla->isChecked();
    ini.writeString(kBolum, kIsim, hatirla ? adi->text() : QString());
    ini.writeString(kBolum, kSifre, hatirla ? sifre->text() : QString());
    ini.writeBool(kBolum, kHatirla, benihatirla->isChecked());
    ini.save();
}

bool Tgirisform::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        // Both the main Return key and the keypad Enter are taken and consumed, so QDialog never
        // sees them; every other key passes on.
        const int tus = static_cast<QKeyEvent*>(event)->key();
        if (tus == Qt::Key_Return || tus == Qt::Key_Enter) {
            // The key handlers run under velmora::guarded, as the button clicks do.
            velmora::guarded([&] {
                if (watched == adi)
                    adiKeyDown();
                else if (watched == sifre)
                    sifreKeyDown();
            });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Tgirisform::bosAlanUyarisi(QLineEdit* alan, const QString& metin)
{
    // After the warning, the field's text is selected and focused, so the user can type over it at
    // once.
    systemHooks().playSound(velmora::SystemSound::Hand);
    velmora::showMessage({metin, MessageKind::Warning, velmora::MessageButton::OK, velmora::MessageButton::OK,
                          velmora::MessageSource::StandardBox});
    alan->selectAll();
    alan->setFocus();
}

void Tgirisform::adiKeyDown()
{
    // Spaces alone count as empty. When a name is present, the password field is selected for
    // typing.
    if (adi->text().trimmed().isEmpty()) {
        bosAlanUyarisi(adi, QStringLiteral("Lütfen kullanıcı adını giriniz !"));
        return;
    }
    sifre->selectAll();
    sifre->setFocus();
}

void Tgirisform::sifreKeyDown()
{
    if (sifre->text().trimmed().isEmpty()) {
        bosAlanUyarisi(sifre, QStringLiteral("Lütfen kullanıcı şifresini giriniz !"));
        return;
    }
    // Button1 is disabled while a login is running, so Enter cannot start a second one.
    if (Button1->isEnabled())
        Button1Click();
}

void Tgirisform::Button1Click()
{
    // The button stays disabled until girisiGeriAl or the empty-address branch of Devamet enables
    // it again.
    Button1->setText(QStringLiteral("Bağlanıyor..."));
    Button1->setEnabled(false);
    RxGIFAnimator1->start();
    // The address lives on the heap and is shared by both lambdas: the background step writes it
    // and the completion step reads it. The cancel flag is copied so that the task holds it too.
    auto adres = std::make_shared<QString>();
    auto iptal = m_iptal;
    velmora::runTask(
        this, [adres, iptal] { *adres = DisIpAl(*iptal); },
        [this, adres] {
            Button1->setText(QStringLiteral("Giriş!"));
            RxGIFAnimator1->stop();
            Devamet(*adres);
        });
}

void Tgirisform::Button2Click()
{
    systemHooks().endProcess(0);
    reject();
}

QString Tgirisform::DisIpAl(const std::atomic<bool>& iptal)
{
    // Each failed request waits one second and tries again. Only the cancel flag ends the loop
    // without an answer, and then the empty result makes Devamet report that no connection was
    // made.
    while (!iptal.load()) {
        try {
            return QString::fromUtf8(velmora::httpGet(programAyarlari().ekoAdresi, 15000ms, 1500ms)).trimmed();
        } catch (const std::exception&) {
            systemHooks().retryWait(1000ms);
        }
    }
    return {};
}

bool Tgirisform::GirisBilgisiAl(const velmora::ServerConnection& bagim, const QString& idsi, const QString& ad,
                                const QString& sifresi, TSonucBilgisi& sonuc, GirisCevabi& cevap,
                                const std::atomic<bool>& iptal)
{
    // All calls go through a clone, so the caller's connection is only read from this thread.
    const auto klon = bagim.clone();
    try {
        const auto geldi = uzakCagri(
            *klon,
            [&](TServerMethods1Client& proxy) {
                const TSonucBilgisi* kayit = nullptr;
                try {
                    // On success the login method fills the token and the status, and the flag
                    // tells Devamet to trust that status rather than compare the fields itself.
                    kayit = proxy.OturumAc(idsi, ad, sifresi, cevap.oturum, cevap.durum);
                    cevap.sunucuDenetledi = true;
                } catch (const velmora::RemoteError& e) {
                    // A server without the login method answers 404 for it.
                    if (e.kind() != velmora::RemoteError::Kind::Server || e.httpStatus() != 404)
                        throw;
                    // In the fallback only the computer id is sent. sunucuDenetledi stays false,
                    // so Devamet compares the name and password with the record itself.
                    kayit = proxy.BuyukGetir(idsi);
                }
                if (!kayit)
                    return false;
                // The record is copied into sonuc while the call is still running.
                sonuc.Kopyala(*kayit);
                return true;
            },
            Acilis::SessizDenetle);
        // An empty result and a false result both count as failure.
        if (!geldi.value_or(false))
            return false;
    } catch (const velmora::RemoteError& e) {
        // Only server-side errors keep their message; any other failure leaves hata empty, so
        // Devamet shows its general connection message.
        if (e.kind() == velmora::RemoteError::Kind::Server)
            cevap.hata = e.message();
        return false;
    } catch (const std::exception&) {
        return false;
    }

    // This computer's details are added only after a successful call. DisIpAl can retry again here
    // until it answers or the dialog is gone.
    sonuc.setBilgiSayarAdi(BilgisayarAdiAl());
    sonuc.setBilgisayarKullanici(KullaniciAdiAl());
    sonuc.setIcip(IcIpAl());
    sonuc.setBILGISAYARID(BilgisayarIdAl());
    sonuc.setDisip(DisIpAl(iptal));
    return true;
}

void Tgirisform::girisiGeriAl()
{
    Button1->setEnabled(true);
    adi->selectAll();
    adi->setFocus();
}

void Tgirisform::Devamet(const QString& adres)
{
    // An empty address is what DisIpAl returns when it was cancelled.
    if (adres.trimmed().isEmpty()) {
        MesajVer(QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyiniz !"), MessageKind::Error,
                 velmora::MessageButton::OK, 0, velmora::MessageButton::OK);
        Button1->setEnabled(true);
        return;
    }
    Bilgim->setDisip(adres);
    const ProgramAyarlari& ayarlar = programAyarlari();
    // When the public address equals the server's public address, the connection uses the server's
    // local address; any other address uses the public one.
    bagim->setHostName(adres == ayarlar.sunucuGenelAdresi ? ayarlar.sunucuYerelAdresi : ayarlar.sunucuGenelAdresi);

    // The record is fetched into a copy in the background and taken over here, on this thread.
    struct Durum {
        bool dogrusonuc = false;
        TSonucBilgisi kayit;
        GirisCevabi cevap;
    };
    auto durum = std::make_shared<Durum>();
    auto iptal = m_iptal;
    // The task gets a clone of the connection and copies of the id, name and password, so it never
    // touches the widgets or bagim off this thread.
    auto klon = std::shared_ptr<velmora::ServerConnection>(bagim->clone());
    velmora::runTask(
        this,
        [durum, iptal, klon, id = idsi, ad = adi->text(), sifresi = sifre->text()] {
            durum->dogrusonuc = GirisBilgisiAl(*klon, id, ad, sifresi, durum->kayit, durum->cevap, *iptal);
        },
        [this, durum] {
            if (!durum->dogrusonuc) {
                MesajVer(durum->cevap.hata.isEmpty() ? QStringLiteral("Bağlantı Kurulamadı !") : durum->cevap.hata,
                         MessageKind::Error, velmora::MessageButton::OK, 0, velmora::MessageButton::OK);
                girisiGeriAl();
                return;
            }
            // The record passes to Bilgim only here, on the dialog's thread, after a successful
            // fetch.
            Bilgim->Kopyala(durum->kayit);
            // A version different from the program's opens the modal update window before anything
            // else is checked.
            if (Bilgim->Version() != programAyarlari().surum)
                GuncellemeAc();
            // With no record for this computer, the registration form opens and the program ends
            // after it.
            if (!Bilgim->Varmi()) {
                KayitIstegiAc();
                return;
            }
            const GirisCevabi& cevap = durum->cevap;
            // When the server checked, the Tamam and PasifHesap statuses pass. Otherwise the
            // record's name and password must match the fields exactly, and the fields always hold
            // upper-case text. Credentials that pass while AKTIF is not 1 are still saved, and the
            // flow then falls through to the wrong-credentials warning.
            const bool dogru = cevap.sunucuDenetledi
                                   ? (cevap.durum == static_cast<int>(GirisDurumu::Tamam) ||
                                      cevap.durum == static_cast<int>(GirisDurumu::PasifHesap))
                                   : (Bilgim->ADI() == adi->text() && Bilgim->SIFRE() == sifre->text());
            if (dogru) {
                AyarKaydet();
                if (Bilgim->AKTIF() == 1) {
                    // Every later call of the main connection and of its clones carries the session.
                    bagim->setSessionToken(cevap.oturum);
                    // Customer types 1 and 2 must choose a customer first; when CariSectir fails
                    // it has already ended the program.
                    if ((Bilgim->MusteriTipi() == 1 || Bilgim->MusteriTipi() == 2) && !CariSectir())
                        return;
                    accept();
                    return;
                }
            }
            MesajVer(QStringLiteral("Kullanıcı Adı ve Şifre Hatalı Lütfen Tekrar Deneyiniz !"), MessageKind::Warning,
                     velmora::MessageButton::OK, 0, velmora::MessageButton::OK);
            girisiGeriAl();
        });
}

void Tgirisform::GuncellemeAc()
{
    // The window is modal and owned here; it is deleted when exec returns.
    std::unique_ptr<Tdosyaindir> pencere(Tdosyaindir::Yeni(this, Bilgim->Version()));
    pencere->exec();
}

void Tgirisform::KayitIstegiAc()
{
    // The program ends however the registration form was closed.
    std::unique_ptr<Tkullanicikayit> form(Tkullanicikayit::Yeni(this, *bagim, *Bilgim));
    form->exec();
    form.reset();
    systemHooks().endProcess(0);
    reject();
}

bool Tgirisform::CariSectir()
{
    // An unset cariSecimi counts the same as a selection that was cancelled.
    if (cariSecimi && cariSecimi(*bagim, *Bilgim))
        return true;
    systemHooks().endProcess(0);
    reject();
    return false;
}
