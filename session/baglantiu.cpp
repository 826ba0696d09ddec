/*
 * Session helpers: a message box shown on the user-interface thread from any thread, a connection
 * check that retries opening the server connection off that thread, and the settings and documents
 * folders taken from the system hooks.
 */
#include "baglantiu.h"

#include "platform/system_hooks.h"
#include "platform/tasks.h"

#include <QCoreApplication>
#include <QDir>

using namespace std::chrono_literals;

// The caller blocks until the box closes, so sonuc is set before it is returned. The help-context
// argument is ignored.
MessageResult MesajVer(const QString& metin, MessageKind tip, MessageButtons dugmeler, int /*yardimBaglami*/,
                       MessageButton varsayilan)
{
    MessageResult sonuc = MessageResult::None;
    velmora::runOnUiThreadAndWait(qApp, [&] {
        sonuc = velmora::showMessage({metin, tip, dugmeler, varsayilan, velmora::MessageSource::Message});
    });
    return sonuc;
}

bool BaglantiKontrol(velmora::ServerConnection& baglanti, int mesajgoster)
{
    constexpr int kDenemeSayisi = 11;
    // Closing first forces a fresh open, because the loop stops as soon as isOpen() is true.
    baglanti.close();
    // The attempts may take seconds against a dead address: off the user-interface thread, so
    // the windows keep painting.
    velmora::runOffUiThread([&] {
        // The loop makes up to 11 opens with a 500 ms wait after each failure, so a dead server
        // costs at least 5.5 s.
        for (int deneme = 0; deneme < kDenemeSayisi && !baglanti.isOpen(); ++deneme) {
            try {
                baglanti.open();
            } catch (...) {
                baglanti.close();
                velmora::systemHooks().retryWait(500ms);
            }
        }
    });
    // Only a mesajgoster value of 1 shows the error box.
    if (!baglanti.isOpen() && mesajgoster == 1)
        MesajVer(QString::fromUtf8(kBaglantiKurulamiyor), MessageKind::Error, velmora::MessageButton::OK, 0,
                 velmora::MessageButton::OK);
    return baglanti.isOpen();
}

QString AyarKlasoru()
{
    const QString temel = velmora::systemHooks().appDataFolder();
    // Without an application-data folder the sub-folder is taken relative to the current folder.
    const QString klasor =
        temel.isEmpty() ? QStringLiteral("velmora") : QDir(temel).filePath(QStringLiteral("velmora"));
    QDir().mkpath(klasor);
    return QDir::cleanPath(klasor);
}

QString BelgelerKlasoru()
{
    return velmora::systemHooks().documentsFolder();
}
