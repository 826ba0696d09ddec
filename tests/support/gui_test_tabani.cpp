/*
 * Supplies the GUI test fixture and helpers that drive windows from a test. GuiTestTabani's
 * constructor routes system hooks into its kayit record and a temporary folder: process end, retry
 * waits, sounds, shell opens, special folders, the network address and message boxes. Its
 * destructor finishes task work and pending events before putting the defaults back. ModalSenaryo
 * plays a list of steps on a 20 ms timer, and on each tick it runs the current step's action once
 * that step's condition holds, so steps can answer modal windows opened by code that blocks the
 * test. The onKapi helpers find grid rows and cells, click them through the table's viewport, and
 * work the main tab control and actions by object name.
 */
#include "gui_test_tabani.h"

#include "platform/tasks.h"
#include "platform/ui/file_dialogs.h"
#include "platform/ui/grid_view.h"
#include "session/program_ayarlari.h"
#include "wire/computer_identity.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QWidget>

#include <algorithm>

using namespace velmora;

GuiTestTabani::GuiTestTabani()
{
    SystemHooks& h = systemHooks();
    // The exit code is recorded and the process is not ended; programiBaslat returns null when
    // this list is not empty.
    h.endProcess = [this](int kod) { kayit.sonlandirmalar.append(kod); };
    // Waits are counted, not slept.
    h.retryWait = [this](std::chrono::milliseconds) { ++kayit.beklemeler; };
    h.playSound = [this](SystemSound s) { kayit.sesler.append(s); };
    h.shellOpen = [this](const QString& hedef, const QString&) {
        kayit.acilanlar << hedef;
        return true;
    };
    const QString yol = klasor.path();
    // Each folder lies under the fixture's temporary directory, whose path is captured by value.
    h.appDataFolder = [yol] { return yol + QStringLiteral("/appdata"); };
    h.documentsFolder = [yol] { return yol + QStringLiteral("/belgeler"); };
    h.desktopFolder = [yol] { return yol + QStringLiteral("/masaustu"); };
    // An empty network address keeps the computer identity from depending on the machine.
    identitySources().networkAddress = [] { return QString(); };
    setMessageHook([this](const MessageRequest& istek) {
        kayit.mesajlar.append(istek);
        // Answers with the queued kayit.cevaplar in order, and with Ok once the queue is empty.
        return kayit.cevaplar.isEmpty() ? MessageResult::Ok : kayit.cevaplar.takeFirst();
    });
}

GuiTestTabani::~GuiTestTabani()
{
    // Task work and queued events are finished first, so none of them reaches hooks that capture
    // this after the reset.
    waitForTaskWork();
    QApplication::processEvents();
    setMessageHook({});
    setSaveFileHook({});
    setOpenFileHook({});
    systemHooks() = defaultSystemHooks();
    identitySources() = defaultIdentitySources();
    programAyarlari() = derlenmisAyarlar();
}

void GuiTestTabani::sunucuyaYonelt(int port)
{
    ProgramAyarlari& a = programAyarlari();
    a.sunucuGenelAdresi = QStringLiteral("127.0.0.1");
    a.sunucuYerelAdresi = QStringLiteral("localhost");
    a.port = port;
    a.ekoAdresi = QStringLiteral("http://127.0.0.1:%1/ip.php").arg(port);
    a.kurulumAdresi = QStringLiteral("http://127.0.0.1:%1/exe/VelmoraSetup.exe").arg(port);
}

void GuiTestTabani::bilgisayarKimligi(const QString& id)
{
    identitySources().diskSerial = [id] { return id; };
}

ModalSenaryo::ModalSenaryo(QVector<Adim> adimlar, int sureSiniriMs)
    : m_adimlar(std::move(adimlar))
    , m_kalanMs(sureSiniriMs)
{
    // m_kalanMs is counted down by this interval on each tick: a 5000 ms budget lasts 250 ticks.
    m_zamanlayici.setInterval(20);
    connect(&m_zamanlayici, &QTimer::timeout, this, [this] { tik(); });
    m_zamanlayici.start();
}

QWidget* ModalSenaryo::modal()
{
    return QApplication::activeModalWidget();
}

// Captures the pointer, not a copy, so the name must outlive the step.
std::function<bool()> ModalSenaryo::modalAcik(const char* objectName)
{
    return [objectName] {
        QWidget* m = modal();
        return m && m->objectName() == QLatin1String(objectName);
    };
}

void ModalSenaryo::tik()
{
    m_kalanMs -= m_zamanlayici.interval();
    if (tamamlandi()) {
        // After the last step, the timer stops once the window that was active at that step is
        // gone, or if there was none. Otherwise it waits until time runs out, then warns and
        // closes the window.
        if (!m_sonModal || modal() != m_sonModal) {
            m_zamanlayici.stop();
        } else if (m_kalanMs <= 0) {
            m_zamanlayici.stop();
            qWarning("ModalSenaryo: %s is still open after the last step", qPrintable(m_sonModal->objectName()));
            m_sonModal->close();
        }
        return;
    }
    // Time ran out before all the steps were done.
    if (m_kalanMs <= 0) {
        m_zamanlayici.stop();
        // Unwind: close every modal window so the test gets control back and fails cleanly.
        while (QWidget* m = modal()) {
            m->close();
            QApplication::processEvents();
            // If close left the same window active, the loop stops instead of spinning.
            if (modal() == m)
                break;
        }
        return;
    }
    Adim& adim = m_adimlar[m_sira];
    if (adim.kosul()) {
        // The step advances before its action runs, because the action may open a modal window
        // whose nested event loop runs later ticks, and those ticks must see the next step, not
        // this one again.
        ++m_sira;
        if (tamamlandi()) {
            // The window active before the last action is the one that action is expected to
            // close.
            m_sonModal = modal();
            // Leaves at least 5000 ms for it.
            m_kalanMs = std::max(m_kalanMs, 5000); // time for the last action to close its window
        }
        adim.eylem();
    }
}

QWidget* girisFormu()
{
    QWidget* m = ModalSenaryo::modal();
    // Null unless the active modal window is the login form.
    return m && m->objectName() == QLatin1String("girisform") ? m : nullptr;
}

QObject* cocukBul(const QObject* kok, const char* ad, const QMetaObject& tur)
{
    const QString aranan = QLatin1String(ad);
    const auto cocuklar = kok->findChildren<QObject*>(aranan);
    for (QObject* c : cocuklar)
        if (tur.cast(c))
            return c;
    // Aborts the test run when no child of that name has the asked type.
    qFatal("%s has no %s named %s", qPrintable(kok->objectName()), tur.className(), ad);
}

namespace onKapi {

int satirBul(GridView* grid, const QString& sutun, const QString& metin)
{
    const int kolon = grid->columnIndex(sutun);
    const QAbstractItemModel* model = grid->tableView()->model();
    for (int satir = 0; satir < model->rowCount(); ++satir)
        if (model->index(satir, kolon).data(Qt::DisplayRole).toString() == metin)
            return satir;
    // -1 when no row shows exactly this text in that column.
    return -1;
}

QString hucre(GridView* grid, int satir, const QString& sutun)
{
    const QAbstractItemModel* model = grid->tableView()->model();
    return model->index(satir, grid->columnIndex(sutun)).data(Qt::DisplayRole).toString();
}

namespace {

QPoint hucreYeri(GridView* grid, int satir, const QString& sutun)
{
    QTableView* tablo = grid->tableView();
    // An empty or unknown column name falls back to the first visible column.
    int kolon = sutun.isEmpty() ? -1 : grid->columnIndex(sutun);
    if (kolon < 0)
        kolon = grid->columnIndex(grid->visibleColumns().value(0));
    const QModelIndex yer = tablo->model()->index(satir, kolon);
    // Scrolls first, so the cell's rectangle is on screen before its centre is clicked.
    tablo->scrollTo(yer);
    return tablo->visualRect(yer).center();
}

} // namespace

void tikla(GridView* grid, int satir, const QString& sutun)
{
    QTest::mouseClick(grid->tableView()->viewport(), Qt::LeftButton, {}, hucreYeri(grid, satir, sutun));
}

void ciftTikla(GridView* grid, int satir, const QString& sutun)
{
    const QPoint yer = hucreYeri(grid, satir, sutun);
    // A single click selects the cell before the double click is sent.
    QTest::mouseClick(grid->tableView()->viewport(), Qt::LeftButton, {}, yer);
    QTest::mouseDClick(grid->tableView()->viewport(), Qt::LeftButton, {}, yer);
}

void tetikle(const QObject* pencere, const char* eylem)
{
    bul<QAction>(pencere, eylem)->trigger();
}

QString sekmeBasligi(const QWidget* pencere, const char* sekme)
{
    // The title comes from the index of the page widget inside sPageControl1.
    const auto* sayfalar = bul<QTabWidget>(pencere, "sPageControl1");
    return sayfalar->tabText(sayfalar->indexOf(bul<QWidget>(pencere, sekme)));
}

void sekmeyeGec(const QWidget* pencere, const char* sekme)
{
    bul<QTabWidget>(pencere, "sPageControl1")->setCurrentWidget(bul<QWidget>(pencere, sekme));
}

QString gecerliSekme(const QWidget* pencere)
{
    return bul<QTabWidget>(pencere, "sPageControl1")->currentWidget()->objectName();
}

} // namespace onKapi

ModalSenaryo::Adim ModalSenaryo::girisiDoldur(const QString& ad, const QString& sifre)
{
    // The step waits for the login form, fills in the name and password, and submits with Return
    // in the password box.
    return {QStringLiteral("giriş formu"), modalAcik("girisform"), [ad, sifre] {
                QWidget* f = girisFormu();
                bul<QLineEdit>(f, "adi")->setText(ad);
                auto* sifreKutusu = bul<QLineEdit>(f, "sifre");
                sifreKutusu->setText(sifre);
                QTest::keyClick(sifreKutusu, Qt::Key_Return);
            }};
}

ModalSenaryo::Adim ModalSenaryo::pencereyiKapat(const char* objectName, bool kabul)
{
    return {QString::fromLatin1(objectName), modalAcik(objectName), [kabul] {
                auto* d = qobject_cast<QDialog*>(modal());
                // Accepting or rejecting decides the result the dialog's exec returns.
                kabul ? d->accept() : d->reject();
            }};
}
