/*
 * Puts one grid over m_veri and hands the loading to a SekmeYuklemesi. The tab fills that object's
 * basladi and bitti callbacks: basladi freezes and detaches the grid, and bitti restores it around
 * the veriGeldi and izgaraGeldi hooks. Each Show starts a new load. The free functions build named
 * popup menus and guarded menu items.
 */
#include "yuklenen_sekme.h"

#include "platform/tasks.h"
#include "platform/ui/busy_indicator.h"
#include "platform/ui/grid_view.h"
#include "session/baglantiu.h"

#include <QAction>
#include <QMenu>
#include <QVBoxLayout>

using Yukleyici = SekmeYuklemesi::Yukleyici;
using CagriHatasi = SekmeYuklemesi::CagriHatasi;

QMenu* acilirMenu(QWidget* sahip, const char* ad)
{
    auto* menu = new QMenu(sahip);
    menu->setObjectName(QLatin1String(ad));
    return menu;
}

QAction* menuOgesi(QMenu* menu, const char* ad, const QString& baslik, QObject* alici, std::function<void()> islem)
{
    QAction* oge = menu->addAction(baslik);
    oge->setObjectName(QLatin1String(ad));
    // The item's lambda owns the moved function. Because `alici` is the connection context, the
    // connection ends when `alici` is destroyed.
    QObject::connect(oge, &QAction::triggered, alici, [islem = std::move(islem)] { velmora::guarded(islem); });
    return oge;
}

YuklenenSekme::YuklenenSekme(SekmeOrtami& ortam, const char* ad, QWidget* parent, const char* gridAdi,
                             velmora::BusyIndicator* gif, Yukleyici yukleyici, CagriHatasi cagriHatasi)
    : Sekme(ortam, ad, parent)
    , m_gif(gif)
{
    m_grid = new velmora::GridView(this);
    m_grid->setObjectName(QLatin1String(gridAdi));
    m_grid->setHeaderHeight(40);
    m_grid->setDataSet(&m_veri);
    auto* duzen = new QVBoxLayout(this);
    duzen->setContentsMargins(0, 0, 0, 0);
    duzen->addWidget(m_grid);

    m_yukleme = new SekmeYuklemesi(this, m_veri, std::move(yukleyici), cagriHatasi);
    // Both callbacks are set in the constructor, before yukle can start any load.
    m_yukleme->basladi = [this] {
        m_gif->start();
        m_grid->setEnabled(false);
        m_grid->setDataSet(nullptr);
        m_grid->beginUpdate();
    };
    m_yukleme->bitti = [this](bool hata) {
        veriGeldi();
        m_grid->setDataSet(&m_veri);
        m_grid->endUpdate();
        m_grid->setEnabled(true);
        izgaraGeldi();
        m_gif->stop();
        if (hata)
            MesajVer(QString::fromUtf8(kBaglantiKurulamiyor), MessageKind::Error, velmora::MessageButton::OK, 0,
                     velmora::MessageButton::OK);
    };
}

void YuklenenSekme::Show()
{
    yukle();
}

void YuklenenSekme::yukle()
{
    // Each load takes the current connection and session info from the environment.
    m_yukleme->baslat(m_ortam.bagc, m_ortam.sbilgi);
}
