/*
 * Builds the "Mail Gönder" dialog, checks that the title and body are filled, and sends them in
 * the background on the form's own connection. Button2Click checks the fields with Denetle,
 * disables Button2 and gives runTask a worker that calls MailGonder and a completion that
 * re-enables the button and reports the result. The disabled Button2 is the in-progress flag:
 * gonderiyor reads it, and reject and closeEvent use it to keep the dialog open while the worker
 * still holds the shared connection. MailGonder fetches the customer record for this computer's
 * identifier and sends its fields along with the mail.
 */
#include "mailformu.h"

#include "baglantiu.h"
#include "platform/tasks.h"
#include "rules/istek_kurallari.h"
#include "rules/virgullu_metin.h"
#include "uzak_cagri.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The constructor is private, so this is the only way to build the form; owner becomes its Qt
// parent.
Tmailform* Tmailform::Ac(QWidget* owner, const TSonucBilgisi& bilgi, const velmora::ServerConnection& bag)
{
    return new Tmailform(owner, bilgi, bag);
}

Tmailform::Tmailform(QWidget* owner, const TSonucBilgisi& bilgi, const velmora::ServerConnection& bag)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , con(bag.clone())
{
    setObjectName(QStringLiteral("mailform"));
    setWindowTitle(QStringLiteral("Mail Gönder"));
    m_bilgi.Kopyala(bilgi);
    // Only the family changes: the size is the one the dialog inherited.
    QFont yazi(QStringLiteral("Tahoma"));
    yazi.setPointSize(font().pointSize());
    setFont(yazi);

    baslik = new QLineEdit(this);
    baslik->setObjectName(QStringLiteral("baslik"));
    baslik->setFixedWidth(560);
    konu = new QPlainTextEdit(this);
    konu->setObjectName(QStringLiteral("konu"));
    konu->setFixedSize(560, 324);
    // Tab moves focus instead of typing a tab, so the tab order set below also works out of the
    // body.
    konu->setLineWrapMode(QPlainTextEdit::NoWrap);
    konu->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    konu->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    konu->setTabChangesFocus(true);

    Button2 = new QPushButton(QStringLiteral("Gönder"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button1 = new QPushButton(QStringLiteral("Kapat"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    for (QPushButton* b : {Button2, Button1}) {
        // With autoDefault off, neither button becomes the default, so Enter does not click Gönder
        // or Kapat.
        b->setAutoDefault(false);
        b->setFixedSize(131, 35);
    }

    auto* alanlar = new QGridLayout;
    alanlar->addWidget(new QLabel(QStringLiteral("Konu:"), this), 0, 0, Qt::AlignRight);
    alanlar->addWidget(baslik, 0, 1);
    alanlar->addWidget(new QLabel(QStringLiteral("Mail:"), this), 1, 0, Qt::AlignRight | Qt::AlignTop);
    alanlar->addWidget(konu, 1, 1);
    auto* dugmeler = new QHBoxLayout;
    dugmeler->addWidget(Button2);
    dugmeler->addStretch();
    dugmeler->addWidget(Button1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(15, 15, 15, 15);
    layout->addLayout(alanlar);
    layout->addStretch();
    layout->addLayout(dugmeler);
    resize(671, 451);

    setTabOrder(baslik, konu);
    setTabOrder(konu, Button2);
    setTabOrder(Button2, Button1);
    connect(Button2, &QPushButton::clicked, this, [this] { velmora::guarded([this] { Button2Click(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { velmora::guarded([this] { Button1Click(); }); });
    baslik->setFocus();
}

Tmailform::~Tmailform() = default;

bool Tmailform::gonderiyor() const
{
    // In the shown code, Button2 is disabled only from the start of a send until its completion,
    // so its state doubles as the sending flag.
    return !Button2->isEnabled();
}

bool Tmailform::Denetle()
{
    // mailDenetle gives one verdict, so at most one warning shows per press. The empty field is
    // selected and focused first, so the user can type over it after the message.
    switch (mailDenetle(baslik->text(), konu->toPlainText())) {
    case MailDenetimi::BaslikBos:
        baslik->selectAll();
        baslik->setFocus();
        MesajVer(QStringLiteral("Lütfen Başlık Giriniz !"), MessageKind::Warning, MessageButton::OK, 0,
                 MessageButton::OK);
        return false;
    case MailDenetimi::KonuBos:
        konu->selectAll();
        konu->setFocus();
        MesajVer(QStringLiteral("Lütfen Konu Giriniz !"), MessageKind::Warning, MessageButton::OK, 0,
                 MessageButton::OK);
        return false;
    case MailDenetimi::Tamam:
        break;
    }
    return true;
}

void Tmailform::Button2Click()
{
    // A second press during a send, or a form with an empty field, does nothing.
    if (gonderiyor() || !Denetle())
        return;
    Button2->setEnabled(false);
    // What the form holds now is sent, whatever the user types meanwhile.
    auto sonuc = std::make_shared<Sonuc>(Sonuc::Hata);
    // Everything the worker needs is captured by value before it starts: the connection's
    // shared_ptr, the machine id, the title and the body as virgulluMetin makes it from its lines.
    // The worker therefore never touches widgets.
    velmora::runTask(
        this,
        [sonuc, baglanti = con, idsi = BilgisayarIdAl(), b = baslik->text(),
         k = virgulluMetin(metinSatirlari(konu->toPlainText()))] { *sonuc = MailGonder(*baglanti, idsi, b, k); },
        [this, sonuc] {
            // Enabling the button ends the sending state, so Kapat, Esc and the close box work
            // again.
            Button2->setEnabled(true);
            // BaglantiYok shows no message here, because the Denetle opening of uzakCagri already
            // gives the connection message.
            if (*sonuc == Sonuc::Gonderildi)
                MesajVer(QStringLiteral("Mail Gönderildi !"), MessageKind::Information, MessageButton::OK, 0,
                         MessageButton::OK);
            else if (*sonuc == Sonuc::Hata)
                MesajVer(QStringLiteral("Mail Göndermede Hata\r\nLütfen Tekrar Deneyin !"), MessageKind::Error,
                         MessageButton::OK, 0, MessageButton::OK);
        });
}

Tmailform::Sonuc Tmailform::MailGonder(velmora::ServerConnection& con, const QString& idsi, const QString& baslik,
                                       const QString& konu)
{
    try {
        const auto sonuc = uzakCagri(con, [&](TServerMethods1Client& proxy) {
            // The record belongs to the proxy, so its fields are read here, inside the call, while
            // the proxy is alive.
            const TMobilCariBilgisi* cari = proxy.MobilCariBilgisiGetir(0, idsi);
            if (!cari)
                return Sonuc::Hata;
            // The request is built from the fetched record, not from anything the user typed,
            // apart from the title and body.
            const int cevap = proxy.MailGonserCariNormal({idsi, baslik, cari->CARIADI(), cari->ADRES1(), cari->ADRES2(),
                                                          cari->ILCE(), cari->SEHIR(), cari->TEL1(), cari->FAX1(),
                                                          cari->VERGIDAIRESI(), cari->VERGINO(), cari->YETKILI(),
                                                          cari->KULLANICIADI(), cari->SIFRE(), cari->MAIL(), QString()},
                                                         konu);
            // The server answers 1 for a mail it has taken; anything else is a refusal.
            return cevap == 1 ? Sonuc::Gonderildi : Sonuc::Hata;
        });
        // An empty optional means the connection never opened.
        return sonuc.value_or(Sonuc::BaglantiYok);
    } catch (const std::exception&) {
        return Sonuc::Hata;
    }
}

void Tmailform::Button1Click()
{
    // Goes through reject, so Kapat follows the same sending rule as Esc.
    reject();
}

void Tmailform::reject()
{
    // The form lives until a running send has ended.
    if (!gonderiyor())
        QDialog::reject();
}

void Tmailform::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window, and the completion's this, alive while the worker still
    // uses con.
    if (gonderiyor())
        event->ignore();
    else
        QDialog::closeEvent(event);
}
