#pragma once

#include "records/kayitlar.h"

#include <QWidget>

class QLineEdit;
class QTabWidget;

namespace velmora {
class ServerConnection;
}

class SepetSekmesi;
class StokListesiSekmesi;

// What the tabs of the main window share: the session record and the main connection, the page
// control (captions, the current tab), the search box, and the two tabs that others work with
// (every stock grid opens its line in the basket; the basket reads pack sizes off the stock list).
class SekmeOrtami {
public:
    SekmeOrtami(QWidget* pencere, TSonucBilgisi& sbilgi, velmora::ServerConnection& bagc, QTabWidget* sPageControl1,
                QLineEdit* araedit);

    QWidget* pencere() const { return m_pencere; } // the main window: owner of dialogs, width rules
    TSonucBilgisi& sbilgi;
    velmora::ServerConnection& bagc;
    QLineEdit* araedit() const { return m_araedit; }

    // The tab's caption, such as "12=Yeni Stoklar".
    void sekmeBasligi(QWidget* sekme, const QString& baslik) const;
    // Makes the tab the current page, which runs its show handler.
    void sekmeyeGec(QWidget* sekme) const;
    // Selects the search text and focuses the box, as several actions do when they end.
    void aramaKutusunaDon() const;
    // Gives the keys to `hedef` in the main window, also right after a dialog closed, when the
    // window may not have been made active again.
    void odakla(QWidget* hedef) const;

    SepetSekmesi* sepet = nullptr;
    StokListesiSekmesi* stokListesi = nullptr;

private:
    QWidget* m_pencere;
    QTabWidget* m_sayfalar;
    QLineEdit* m_araedit;
};

// One page of the main window's page control. The shell calls `Show` when the page becomes the
// current one (the page's show handler) and `Hide` when another page takes its place.
class Sekme : public QWidget {
    Q_OBJECT
public:
    Sekme(SekmeOrtami& ortam, const char* ad, QWidget* parent);

    virtual void Show() {}
    virtual void Hide() {}

protected:
    SekmeOrtami& m_ortam;
};
