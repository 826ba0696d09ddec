#pragma once

#include "yuklenen_sekme.h"

// The files offered for download: the list loads once per program run; a row's button streams
// the document into the desktop folder with the row's progress bar and opens it.
class DosyalarSekmesi : public YuklenenSekme {
    Q_OBJECT
public:
    DosyalarSekmesi(SekmeOrtami& ortam, velmora::BusyIndicator* gifdosyalar, QWidget* parent);

    void Show() override;

protected:
    void veriGeldi() override;
    void izgaraGeldi() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void cxGridDBTableViewdosyalarBUTTONPropertiesButtonClick(int satir);
    void BelgeIndir(int sirano);
    void ileriYaz(int sirano, int ileri);
    void kaydetVeAc(const QString& adi, const QByteArray& belge);

    bool _indirmeyapiliyormu = false;
};
