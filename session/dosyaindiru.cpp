/*
 * Downloads the installer, checks it, runs it and ends the program, all from a tool window that
 * shows the progress. The constructor only builds the window. The first activation or show queues
 * FormActivate, which runs Indir once. Indir streams the response into a QSaveFile while hashing
 * it, and reports progress through NetHTTPClient1ReceiveData. It then either hands the finished
 * file to Kur or sends the error to NetHTTPClient1RequestError, and both of those end the process.
 */
#include "dosyaindiru.h"

#include "baglantiu.h"
#include "platform/http_get.h"
#include "platform/server_connection.h"
#include "platform/system_hooks.h"
#include "platform/tasks.h"
#include "platform/ui/message_dialog.h"
#include "program_ayarlari.h"
#include "rules/dosya_kurallari.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QSaveFile>
#include <QTimer>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

constexpr int kIlerlemeAdimi = 1000; // the bar counts thousandths, so any length fits its range

// The headers sent with the installer request, built once on first use and shared by every later
// call.
const QList<QPair<QByteArray, QByteArray>>& istekBasliklari()
{
    static const QList<QPair<QByteArray, QByteArray>> basliklar = {
        {"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,image/webp,image/apng,*/*;q=0.8"},
        {"Accept-Language", "en-US,tr-TR;q=0.8,tr;q=0.6,en;q=0.4"},
        {"User-Agent", "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                       "Chrome/60.0.3112.32 Safari/537.36"},
    };
    return basliklar;
}

} // namespace

// Creates the update window, which the caller owns and deletes: GuncellemeAc holds it in a
// unique_ptr, so closing it must not delete it as well.
Tdosyaindir* Tdosyaindir::Yeni(QWidget* owner, int _y)
{
    return new Tdosyaindir(owner, _y);
}

Tdosyaindir::Tdosyaindir(QWidget* owner, int _y)
    : QDialog(owner, Qt::Tool)
{
    setObjectName(QStringLiteral("dosyaindir"));
    setWindowTitle(QStringLiteral("Dosya İndir"));
    // Kept off because the owner's unique_ptr deletes the window after exec returns.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(520, 260);
    auto* duzen = new QVBoxLayout(this);

    sLabel1 = new QLabel(this);
    sLabel1->setObjectName(QStringLiteral("sLabel1"));
    sLabel1->setAlignment(Qt::AlignCenter);
    QFont buyuk = sLabel1->font();
    buyuk.setPointSize(16);
    buyuk.setBold(true);
    sLabel1->setFont(buyuk);
    duzen->addWidget(sLabel1, 1);

    bilgi = new QLabel(this);
    bilgi->setObjectName(QStringLiteral("bilgi"));
    duzen->addWidget(bilgi);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, kIlerlemeAdimi);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    duzen->addWidget(ProgressBar1);

    // The first number is the version passed in and the second is the program's own; for example
    // 42 and 41 give "Version: 42-41".
    sLabel1->setText(QStringLiteral("Velmora Online Sipariş Programının\nYeni versiyonu indirilecektir\n"
                                    "Lütfen Bekleyiniz...!\nVersion: %1-%2")
                         .arg(_y)
                         .arg(programAyarlari().surum));
    m_adres = programAyarlari().kurulumAdresi;
    basladi = false;
}

// WindowActivate can arrive many times, and each one queues FormActivate; the basladi flag in
// Indir keeps the download to one run. The zero-delay timer lets the activation finish, so the
// window is painted before the download starts.
bool Tdosyaindir::event(QEvent* e)
{
    const bool sonuc = QDialog::event(e);
    if (e->type() == QEvent::WindowActivate)
        QTimer::singleShot(0, this, [this] { FormActivate(); });
    return sonuc;
}

// Platforms without window activation still start the download once the window is up.
void Tdosyaindir::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    QTimer::singleShot(0, this, [this] { FormActivate(); });
}

void Tdosyaindir::FormActivate()
{
    velmora::guarded([this] { Indir(); });
}

// The installer is written under a temporary name next to its place; only a checked download
// replaces the previous one, so a failure leaves that one as it was.
void Tdosyaindir::Indir()
{
    // Set before any work, so activations queued during the download, or a later showEvent, return
    // at once.
    if (basladi)
        return;
    basladi = true;
    const QString klasor = BelgelerKlasoru();
    const QString hedef = QDir(klasor).filePath(QStringLiteral("VelmoraSetup.exe"));
    QString hata;
    try {
        // With no documents folder, hedef would only be a bare file name, so the download stops
        // before anything is written.
        if (klasor.isEmpty())
            throw std::runtime_error("Belgeler klasörü bulunamadı");
        QDir().mkpath(klasor);
        QSaveFile dosya(hedef);
        // Without the direct-write fallback, QSaveFile never writes straight into
        // VelmoraSetup.exe; the old file changes only when commit renames the finished temporary
        // file over it.
        dosya.setDirectWriteFallback(false);
        if (!dosya.open(QIODevice::WriteOnly))
            throw std::runtime_error(
                QStringLiteral("%1 yazılamıyor: %2").arg(hedef, dosya.errorString()).toStdString());
        QCryptographicHash ozet(QCryptographicHash::Sha256);
        QString yazmaHatasi;
        const velmora::HttpDownload cevap = velmora::httpDownload(
            m_adres, 60000ms, 60000ms, istekBasliklari(),
            [&](const char* veri, qint64 boy) {
                // Every chunk feeds the digest before it is written, so the digest covers exactly
                // the bytes received.
                ozet.addData(QByteArrayView(veri, boy));
                if (dosya.write(veri, boy) == boy)
                    return true;
                yazmaHatasi = dosya.errorString();
                return false;
            },
            [this](qint64 okunan, qint64 toplam) { NetHTTPClient1ReceiveData(toplam, okunan); });
        // Status, announced length, received count and the digest are judged together; an empty
        // answer means the download passed. A failure from this check is reported before any
        // transport failure.
        hata = kurulumDenetimi(cevap.status, cevap.announcedLength, cevap.received, cevap.header("X-Content-SHA256"),
                               ozet.result().toHex());
        if (hata.isEmpty() && !cevap.failure.isEmpty())
            hata = cevap.failure;
        // Commit is tried only when nothing failed. On every other path the QSaveFile destructor
        // discards the temporary file without commit.
        if (hata.isEmpty() && !dosya.commit())
            hata = QStringLiteral("%1 yazılamıyor: %2").arg(hedef, dosya.errorString());
        // A failed write takes precedence over every earlier message, because the file on disk is
        // then incomplete whatever the server sent.
        if (!yazmaHatasi.isEmpty())
            hata = QStringLiteral("%1 yazılamıyor: %2").arg(hedef, yazmaHatasi);
    } catch (const velmora::RemoteError& e) {
        hata = e.message();
    } catch (const std::exception& e) {
        hata = QString::fromUtf8(e.what());
    }
    if (!hata.isEmpty()) {
        NetHTTPClient1RequestError(hata);
        return;
    }
    Kur(hedef);
}

void Tdosyaindir::Kur(const QString& yol)
{
    // Adds the owner and user execute bits to the existing permissions, so the file can also be
    // started where those bits count.
    QFile::setPermissions(yol, QFile::permissions(yol) | QFile::ExeOwner | QFile::ExeUser);
    if (!velmora::systemHooks().shellOpen(yol, QStringLiteral("/silent"))) {
        NetHTTPClient1RequestError(QStringLiteral("%1 başlatılamadı").arg(yol));
        return;
    }
    // The process ends so the installer can replace the running program; accept only closes the
    // window.
    velmora::systemHooks().endProcess(0);
    accept();
}

void Tdosyaindir::NetHTTPClient1ReceiveData(qint64 uzunluk, qint64 okunan)
{
    // Zero or a negative number means the server announced no length, so neither the text nor the
    // bar changes.
    if (uzunluk <= 0)
        return;
    bilgi->setText(kurulumIlerlemeMetni(okunan, uzunluk));
    // The read count is clamped to the length, so the bar stays within 0 to 1000: 250000 of
    // 1000000 bytes gives 250, and 1200000 of 1000000 gives 1000.
    ProgressBar1->setValue(static_cast<int>(std::min(okunan, uzunluk) * kIlerlemeAdimi / uzunluk));
    // The download runs on this thread inside Indir, so processing events here is what lets the
    // window repaint.
    QApplication::processEvents();
}

void Tdosyaindir::NetHTTPClient1RequestError(const QString& hata)
{
    velmora::showMessage({QStringLiteral("Hata Oluştu !\r\nHata: ") + hata, velmora::MessageKind::Error,
                          velmora::MessageButton::OK, velmora::MessageButton::OK, velmora::MessageSource::StandardBox});
    // A failed update ends the program as well; the message box has closed by then.
    velmora::systemHooks().endProcess(0);
    reject();
}
