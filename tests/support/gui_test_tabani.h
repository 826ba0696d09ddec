#pragma once

// What every window test shares: hooks that record instead of acting, a fresh settings folder,
// the client pointed at a test server, and a way to script modal windows. When it ends, every hook
// (system, messages, file dialogs) is the real one again, also those a test set itself.

#include "platform/system_hooks.h"
#include "platform/ui/message_dialog.h"

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QVector>

#include <functional>

class QTabWidget;
class QWidget;
class TForm1;
namespace velmora {
class GridView;
}

// The named child of `kok`; a test that asks for a missing one stops with its name.
QObject* cocukBul(const QObject* kok, const char* ad, const QMetaObject& tur);
template <class T> T* bul(const QObject* kok, const char* ad)
{
    return static_cast<T*>(cocukBul(kok, ad, T::staticMetaObject));
}

// Grids, tabs and menus of a window, reached as a user reaches them.
namespace onKapi {
// The first shown row whose cell in the column `sutun` (object name) reads `metin`; -1 if none.
int satirBul(velmora::GridView* grid, const QString& sutun, const QString& metin);
// The cell's text in a shown row.
QString hucre(velmora::GridView* grid, int satir, const QString& sutun);
// Clicks a cell of a shown row: in the column `sutun`, or in the first visible column.
void tikla(velmora::GridView* grid, int satir, const QString& sutun = {});
void ciftTikla(velmora::GridView* grid, int satir, const QString& sutun = {});
// Triggers the window's action (menu item) with this object name.
void tetikle(const QObject* pencere, const char* eylem);
QString sekmeBasligi(const QWidget* pencere, const char* sekme);
void sekmeyeGec(const QWidget* pencere, const char* sekme);
QString gecerliSekme(const QWidget* pencere);
} // namespace onKapi

QWidget* girisFormu(); // the login dialog when it is the active modal window

struct KancaKayitlari {
    QVector<velmora::MessageRequest> mesajlar;
    QVector<velmora::MessageResult> cevaplar; // scripted answers, first one used first; default Ok
    QVector<int> sonlandirmalar;              // exit codes asked for
    int beklemeler = 0;                       // connection retry waits
    QVector<velmora::SystemSound> sesler;
    QStringList acilanlar; // shell open targets

    bool mesajVar(const QString& metin) const
    {
        for (const auto& m : mesajlar)
            if (m.text == metin)
                return true;
        return false;
    }
};

class GuiTestTabani {
public:
    GuiTestTabani();
    ~GuiTestTabani();
    // Points the client at the server on `port`; public = 127.0.0.1, local = "localhost".
    void sunucuyaYonelt(int port);
    void bilgisayarKimligi(const QString& id);

    KancaKayitlari kayit;
    QTemporaryDir klasor;
};

// Runs scripted steps while modal windows are open: each step waits until its condition holds,
// then acts, then the next step waits. A step that does not come within the time limit ends the
// script and closes every modal window, so a failing test cannot hang. A modal window that is
// still open when the time runs out after the last step acted on it is closed as well: a last
// step that did not close its window must not hang the test either.
class ModalSenaryo : public QObject {
public:
    struct Adim {
        QString ad;
        std::function<bool()> kosul;
        std::function<void()> eylem;
    };
    explicit ModalSenaryo(QVector<Adim> adimlar, int sureSiniriMs = 20000);
    bool tamamlandi() const { return m_sira >= m_adimlar.size(); }
    QString takilanAdim() const { return tamamlandi() ? QString() : m_adimlar[m_sira].ad; }

    // Conditions and actions used by most scripts.
    static std::function<bool()> modalAcik(const char* objectName);
    static QWidget* modal();
    // Types the name and password into the login dialog and presses Enter in the password box.
    static Adim girisiDoldur(const QString& ad, const QString& sifre);
    // Closes the named modal window, accepting or rejecting it.
    static Adim pencereyiKapat(const char* objectName, bool kabul = false);

private:
    void tik();
    QVector<Adim> m_adimlar;
    int m_sira = 0;
    int m_kalanMs;
    QTimer m_zamanlayici;
    QPointer<QWidget> m_sonModal; // the modal window open when the last step acted
};
