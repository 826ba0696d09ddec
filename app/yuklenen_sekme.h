#pragma once

// The base of the tabs that show a list the server prepares for the customer, loaded in the
// background when the tab is shown, and the popup menus of their grids.

#include "platform/data_set.h"
#include "sekme.h"
#include "sekme_yuklemesi.h"

#include <functional>

class QAction;
class QMenu;

namespace velmora {
class BusyIndicator;
class GridView;
} // namespace velmora

// A tab with one grid over one data set, filled by a background load: while it runs the busy
// animation moves and the grid is detached and disabled; a failed connection ends in one message.
class YuklenenSekme : public Sekme {
    Q_OBJECT
public:
    YuklenenSekme(SekmeOrtami& ortam, const char* ad, QWidget* parent, const char* gridAdi, velmora::BusyIndicator* gif,
                  SekmeYuklemesi::Yukleyici yukleyici, SekmeYuklemesi::CagriHatasi cagriHatasi);

    void Show() override;

protected:
    // On the user-interface thread when a load ends (also a failed one): `veriGeldi` before the
    // grid is attached again, `izgaraGeldi` once it is attached and enabled.
    virtual void veriGeldi() {}
    virtual void izgaraGeldi() {}
    void yukle();

    velmora::DataSet m_veri;
    velmora::GridView* m_grid = nullptr;

private:
    velmora::BusyIndicator* m_gif;
    SekmeYuklemesi* m_yukleme = nullptr;
};

// A grid's popup menu named `ad`, and one of its items named `ad` whose action runs guarded.
QMenu* acilirMenu(QWidget* sahip, const char* ad);
QAction* menuOgesi(QMenu* menu, const char* ad, const QString& baslik, QObject* alici, std::function<void()> islem);
