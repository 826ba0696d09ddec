/*
 * Routes the program's system hooks into a test record and a temporary folder: ending the process,
 * retry waits, sounds and shell opens are recorded, the folders are placed under the temporary
 * folder, and message boxes are logged and answered from a queue. The destructor waits for
 * background work and pending events before putting the default hooks and settings back.
 * ModalSenaryo plays a list of steps against modal dialogs from a 20 ms timer: each step waits for
 * its condition, then runs its action, strictly in order. When the time limit runs out it closes
 * open modal windows so a stuck test fails instead of hanging.
 */
#include "gui_test_tabani.h"

#include "platform/tasks.h"
#include "session/girisformu.h"

#include "session/program_ayarlari.h"
#include <QLineEdit>
#include <QTest>

#include <QWidget>

using namespace velmora;

GuiTestTabani::GuiTestTabani()
{
    SystemHooks& h = systemHooks();
    h.endProcess = [this](int kod) { kayit.sonlandirmalar.append(kod); };
    // Waits are counted, not slept, so retry loops run at once.
    h.retryWait = [this](std::chrono::milliseconds) { ++kayit.beklemeler; };
    h.playSound = [this](SystemSound s) { kayit.sesler.append(s); };
    // Nothing is really opened; the target is recorded and success is reported.
    h.shellOpen = [this](const QString& hedef, const QString&) {
        kayit.acilanlar << hedef;
        return true;
    };
    const QString yol = klasor.path();
    h.appDataFolder = [yol] { return yol + QStringLiteral("/appdata"); };
    h.documentsFolder = [yol] { return yol + QStringLiteral("/belgeler"); };
    h.desktopFolder = [yol] { return yol + QStringLiteral("/masaustu"); };
    h.networkAddress = [] { return QString(); };
    setMessageHook([this](const MessageRequest& istek) {
        kayit.mesajlar.append(istek);
        // Queued answers are used in order, one per message; once the queue is empty every message
        // is answered Ok.
        return kayit.cevaplar.isEmpty() ? MessageResult::Ok : kayit.cevaplar.takeFirst();
    });
}

GuiTestTabani::~GuiTestTabani()
{
    // Background tasks and queued events may still call hooks; they are drained first so those
    // calls land in the record and not in the defaults.
    waitForTaskWork();
    QApplication::processEvents();
    setMessageHook({});
    systemHooks() = defaultSystemHooks();
    programAyarlari() = derlenmisAyarlar();
}

void GuiTestTabani::sunucuyaYonelt(int port)
{
    ProgramAyarlari& a = programAyarlari();
    a.sunucuGenelAdresi = QStringLiteral("127.0.0.1");
    a.sunucuYerelAdresi = QStringLiteral("localhost");
    a.port = port;
    // The echo and setup addresses point at the same local port as the server.
    a.ekoAdresi = QStringLiteral("http://127.0.0.1:%1/ip.php").arg(port);
    a.kurulumAdresi = QStringLiteral("http://127.0.0.1:%1/exe/VelmoraSetup.exe").arg(port);
}

void GuiTestTabani::bilgisayarKimligi(const QString& id)
{
    systemHooks().diskSerial = [id] { return id; };
}

ModalSenaryo::ModalSenaryo(QVector<Adim> adimlar, int sureSiniriMs)
    : m_adimlar(std::move(adimlar))
    , m_kalanMs(sureSiniriMs)
{
    m_zamanlayici.setInterval(20);
    connect(&m_zamanlayici, &QTimer::timeout, this, [this] { tik(); });
    m_zamanlayici.start();
}

QWidget* ModalSenaryo::modal()
{
    return QApplication::activeModalWidget();
}

std::function<bool()> ModalSenaryo::modalAcik(const char* objectName)
{
    return [objectName] {
        QWidget* m = modal();
        return m && m->objectName() == QLatin1String(objectName);
    };
}

void ModalSenaryo::tik()
{
    // The limit counts down by one interval per tick; a 2000 ms limit gives 100 ticks.
    m_kalanMs -= m_zamanlayici.interval();
    if (tamamlandi()) {
        m_zamanlayici.stop();
        return;
    }
    if (m_kalanMs <= 0) {
        m_zamanlayici.stop();
        // Unwind: close every modal window so the test gets control back and fails cleanly.
        while (QWidget* m = modal()) {
            m->close();
            QApplication::processEvents();
            // A modal that stays active after close() would loop forever, so the unwinding stops
            // there.
            if (modal() == m)
                break;
        }
        return;
    }
    Adim& adim = m_adimlar[m_sira];
    if (adim.kosul()) {
        // The step index advances before the action, because an action that opens a modal keeps
        // the timer firing inside that dialog's loop; the next tick must then check the next step,
        // not repeat this one.
        ++m_sira;
        adim.eylem();
    }
}

Tgirisform* girisFormu()
{
    // Null when the active modal is not the login form.
    return qobject_cast<Tgirisform*>(ModalSenaryo::modal());
}

ModalSenaryo::Adim ModalSenaryo::girisiDoldur(const QString& ad, const QString& sifre)
{
    return {QStringLiteral("giriş formu"), modalAcik("girisform"), [ad, sifre] {
                Tgirisform* f = girisFormu();
                f->adi->setText(ad);
                f->sifre->setText(sifre);
                // Return in the password field submits the login form.
                QTest::keyClick(f->sifre, Qt::Key_Return);
            }};
}

ModalSenaryo::Adim ModalSenaryo::pencereyiKapat(const char* objectName, bool kabul)
{
    return {QString::fromLatin1(objectName), modalAcik(objectName), [kabul] {
                auto* d = qobject_cast<QDialog*>(modal());
                kabul ? d->accept() : d->reject();
            }};
}
