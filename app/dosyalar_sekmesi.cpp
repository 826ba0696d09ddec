#include "dosyalar_sekmesi.h"

#include "platform/server_connection.h"
#include "platform/system_hooks.h"
#include "platform/tasks.h"
#include "platform/ui/grid_view.h"
#include "rules/dosya_kurallari.h"
#include "sekme_resimleri.h"
#include "session/baglantiu.h"
#include "session/uzak_cagri.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QSaveFile>
#include <QScopeGuard>

using velmora::CellKind;
using velmora::GridColumn;
using velmora::guarded;
using CagriHatasi = SekmeYuklemesi::CagriHatasi;

namespace {

// clang-format off
QVector<GridColumn> dosyaSutunlari()
{
    return velmora::columnTable("cxGridDBTableViewdosyalar",
                        {
                            {.fieldName = "SIRANO", .visible = false, .offered = false},
                            {.fieldName = "TUR", .caption = "Tür", .weight = 1, .kind = CellKind::Image, .alignment = Qt::AlignCenter, .width = 60, .images = dosyaTuruResimleri()},
                            {.fieldName = "ACIKLAMA", .caption = "Dosya Açıklama", .weight = 8, .width = 420},
                            {.objectName = "BUTTON", .caption = "İndir", .weight = 1, .kind = CellKind::Button, .width = 90, .buttonText = "İndir"},
                            {.fieldName = "DOSYAYOL", .visible = false, .offered = false},
                            {.fieldName = "ILERI", .caption = "ILERI", .weight = 3, .kind = CellKind::Progress, .width = 220},
                        });
}
// clang-format on

// What went wrong while saving a downloaded document.
class DosyaYazmaHatasi : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

QString hataSinifi(const std::exception& e)
{
    if (dynamic_cast<const velmora::RemoteError*>(&e))
        return QStringLiteral("RemoteError");
    if (dynamic_cast<const DosyaYazmaHatasi*>(&e))
        return QStringLiteral("DosyaYazmaHatasi");
    return QStringLiteral("Exception");
}

} // namespace

DosyalarSekmesi::DosyalarSekmesi(SekmeOrtami& ortam, velmora::BusyIndicator* gifdosyalar, QWidget* parent)
    : YuklenenSekme(
          ortam, "tabdosya", parent, "cxgriddosyalar", gifdosyalar,
          [](TServerMethods1Client& proxy, const TSonucBilgisi&) {
              return std::move(proxy.DosyaListesi2().sutunlar());
          },
          CagriHatasi::Birak)
{
    m_veri.setObjectName(QStringLiteral("dosyatable"));
    m_grid->setColumns(dosyaSutunlari());
    m_grid->setRowHeight(58);
    m_grid->setFooterVisible(false);
    m_grid->setFilterButtonsVisible(false);
    connect(m_grid, &velmora::GridView::buttonClicked, this, [this](const QString&, int satir) {
        guarded([this, satir] { cxGridDBTableViewdosyalarBUTTONPropertiesButtonClick(satir); });
    });
}

// tabdosyaShow: a loaded list stays for the rest of the run; nothing reloads during a download.
void DosyalarSekmesi::Show()
{
    if (_indirmeyapiliyormu || m_veri.isOpen())
        return;
    yukle();
}

void DosyalarSekmesi::veriGeldi()
{
    if (!m_veri.isOpen())
        return;
    m_ortam.sekmeBasligi(this, QStringLiteral("%1=Dosyalar").arg(m_veri.recordCount()));
    const int yol = m_veri.fieldIndex(QStringLiteral("DOSYAYOL"));
    m_veri.disableControls();
    for (int satir = 0; satir < m_veri.recordCount(); ++satir) {
        m_veri.moveTo(satir);
        m_veri.edit();
        m_veri.setValue(QStringLiteral("TUR"), dosyaTuru(m_veri.value(satir, yol).toString()));
        m_veri.setValue(QStringLiteral("ILERI"), 0);
        m_veri.post();
    }
    m_veri.first();
    m_veri.enableControls();
}

// The columns share the tab's width by their weights, the description taking most.
void DosyalarSekmesi::izgaraGeldi()
{
    m_grid->applyWeightWidths(m_grid->width());
}

void DosyalarSekmesi::resizeEvent(QResizeEvent* event)
{
    YuklenenSekme::resizeEvent(event);
    m_grid->applyWeightWidths(m_grid->width());
}

void DosyalarSekmesi::cxGridDBTableViewdosyalarBUTTONPropertiesButtonClick(int satir)
{
    if (_indirmeyapiliyormu || satir < 0 || satir >= m_veri.recordCount())
        return;
    m_grid->setFocusedRow(satir);
    const int sirano = m_veri.value(satir, m_veri.fieldIndex(QStringLiteral("SIRANO"))).toInt();
    const QString aciklama = m_veri.value(satir, m_veri.fieldIndex(QStringLiteral("ACIKLAMA"))).toString();
    if (MesajVer(QStringLiteral("Belge: %1\r\nİndirmek İstiyor musunuz ?").arg(aciklama), MessageKind::Confirmation,
                 velmora::MessageButton::Yes | velmora::MessageButton::No, 0,
                 velmora::MessageButton::Yes) == velmora::MessageResult::Yes)
        BelgeIndir(sirano);
}

// Streams the document in pieces of 1 KiB, the row's bar following, on the user-interface
// thread; pending events are processed after every piece so the window stays usable. The flag
// refuses a second download and a reload until this one has ended, however it ends.
void DosyalarSekmesi::BelgeIndir(int sirano)
{
    _indirmeyapiliyormu = true;
    const QPointer<DosyalarSekmesi> bu(this);
    const auto bitti = qScopeGuard([bu] {
        if (bu)
            bu->_indirmeyapiliyormu = false;
    });
    const auto klon = m_ortam.bagc.clone();
    ileriYaz(sirano, 0);
    // A server that cannot be reached goes to the error report; a failed download is reported here.
    uzakCagri(
        *klon,
        [&](TServerMethods1Client& proxy) {
            try {
                qint64 size = 0;
                QString adi;
                velmora::RemoteStream* akis = proxy.BelgeIndir(sirano, size, adi);
                if (size <= 0)
                    return;
                QByteArray belge;
                char blok[1024];
                while (!akis->atEnd()) {
                    const qint64 okunan = akis->read(blok, sizeof blok);
                    if (okunan <= 0)
                        throw velmora::RemoteError(velmora::RemoteError::Kind::Transport, akis->errorString());
                    belge.append(blok, static_cast<qsizetype>(okunan));
                    ileriYaz(sirano, indirmeYuzdesi(belge.size(), size));
                    QApplication::processEvents();
                    if (!bu)
                        return;
                }
                if (belge.size() == size)
                    kaydetVeAc(adi, belge);
            } catch (const std::exception& e) {
                MesajVer(QStringLiteral("Hata: %1: %2").arg(hataSinifi(e), QString::fromUtf8(e.what())),
                         MessageKind::Error, velmora::MessageButton::OK, 0, velmora::MessageButton::OK);
            }
        },
        Acilis::Dogrudan);
}

void DosyalarSekmesi::ileriYaz(int sirano, int ileri)
{
    if (!m_veri.isOpen() || !m_veri.locate(QStringLiteral("SIRANO"), sirano))
        return;
    m_veri.edit();
    m_veri.setValue(QStringLiteral("ILERI"), ileri);
    m_veri.post();
}

// The document goes to the desktop under the last part of the name the server gave, next to any
// file of that name rather than over it, and is written whole or not at all. Only documents are
// opened; anything else is shown in its folder.
void DosyalarSekmesi::kaydetVeAc(const QString& adi, const QByteArray& belge)
{
    const QString masaustu = velmora::systemHooks().desktopFolder();
    if (masaustu.isEmpty())
        throw DosyaYazmaHatasi("SHGetPathFromIDList failed : invalid pidl");
    const QDir klasor(masaustu);
    if (!klasor.mkpath(QStringLiteral(".")))
        throw DosyaYazmaHatasi(QStringLiteral("%1 oluşturulamadı").arg(masaustu).toStdString());
    const QString ad =
        bosDosyaAdi(guvenliDosyaAdi(adi), [&klasor](const QString& aday) { return klasor.exists(aday); });
    const QString yol = klasor.filePath(ad);
    QSaveFile dosya(yol);
    dosya.setDirectWriteFallback(false);
    if (!dosya.open(QIODevice::WriteOnly) || dosya.write(belge) != belge.size() || !dosya.commit())
        throw DosyaYazmaHatasi(QStringLiteral("%1 yazılamadı: %2").arg(yol, dosya.errorString()).toStdString());
    velmora::systemHooks().playSound(velmora::SystemSound::Asterisk);
    velmora::systemHooks().shellOpen(belgeMi(ad) ? yol : klasor.absolutePath(), QString());
}
