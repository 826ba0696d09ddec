/*
 * Runs one tab's remote load in the background and puts the result into the tab's data set when it
 * ends. baslat either starts a load or, while one runs, keeps the request to replay afterwards.
 * The work step and the completion step share one heap result.
 */
#include "sekme_yuklemesi.h"

#include "grid_helpers/veri_yardimcilari.h"
#include "platform/data_set.h"
#include "platform/tasks.h"
#include "session/uzak_cagri.h"

SekmeYuklemesi::SekmeYuklemesi(QObject* parent, velmora::DataSet& veri, Yukleyici yukleyici, CagriHatasi cagriHatasi)
    : QObject(parent)
    , m_veri(veri)
    , m_yukleyici(std::move(yukleyici))
    , m_cagriHatasi(cagriHatasi)
{
}

void SekmeYuklemesi::baslat(const velmora::ServerConnection& bagc, const TSonucBilgisi& sbilgi)
{
    // Only the newest waiting request is kept: a second call during the same load overwrites the
    // first one's connection and info.
    if (m_calisiyor) {
        m_bekleyen = true;
        m_bekleyenBaglanti = bagc.clone();
        m_bekleyenBilgi = sbilgi;
        return;
    }
    m_calisiyor = true;
    ++m_yuklemeSayisi;
    if (basladi)
        basladi();

    struct Sonuc {
        bool hata = false;
        bool geldi = false; // the loader returned a table
        velmora::ColumnTable tablo;
    };
    auto sonuc = std::make_shared<Sonuc>();
    auto klon = std::shared_ptr<velmora::ServerConnection>(bagc.clone());
    auto bilgi = std::make_shared<TSonucBilgisi>(sbilgi);
    // The loader and the error mode are copied into the work step, which does not capture this
    // object.
    velmora::runTask(
        this,
        [sonuc, klon, bilgi, yukleyici = m_yukleyici, yakala = m_cagriHatasi == CagriHatasi::Yakala] {
            try {
                auto tablo = uzakCagri(
                    *klon, [&](TServerMethods1Client& proxy) { return yukleyici(proxy, *bilgi); },
                    Acilis::SessizDenetle);
                if (!tablo) {
                    sonuc->hata = true;
                    return;
                }
                sonuc->tablo = std::move(*tablo);
                sonuc->geldi = true;
            } catch (const std::exception&) {
                if (!yakala)
                    throw;
                sonuc->hata = true;
            }
        },
        [this, sonuc] {
            if (sonuc->geldi) {
                m_veri.disableControls();
                m_veri.assignData(std::move(sonuc->tablo));
                OndalikBicimle(m_veri);
                m_veri.enableControls();
            }
            // This flag is cleared before bitti and the replay, so the replayed baslat starts a
            // load instead of queuing again.
            m_calisiyor = false;
            if (bitti)
                bitti(sonuc->hata);
            if (m_bekleyen) {
                m_bekleyen = false;
                // Moving the connection out empties the waiting slot and keeps the clone alive
                // while baslat clones it again.
                const auto baglanti = std::move(m_bekleyenBaglanti);
                baslat(*baglanti, *m_bekleyenBilgi);
            }
        });
}
