/*
 * Declares the announcements tab, which adds only a constructor to its base.
 */
#pragma once

// The announcements tab (sTabSheetduyuru).

#include "yuklenen_sekme.h"

class DuyurularSekmesi : public YuklenenSekme {
    Q_OBJECT
public:
    DuyurularSekmesi(SekmeOrtami& ortam, velmora::BusyIndicator* gifduyuru, QWidget* parent);
};
