#pragma once

// The base of the window tests: the program's Turkish formats, one fixture server for the whole
// test, and for each test function fresh hooks, a fresh settings folder and the main window it
// opened, all put back at its end. The test's slots call it: sunucuyuBaslat from initTestCase,
// testeBasla from init, testiBitir from cleanup and sunucuyuKapat from cleanupTestCase.

#include "ana_pencere.h"
#include "fixture_verisi.h"
#include "gui_test_tabani.h"
#include "server/server_process.h"

#include <QObject>

#include <functional>
#include <memory>

class PencereTesti : public QObject {
protected:
    PencereTesti();
    ~PencereTesti() override;

    // Starts the fixture server with a database filled by `doldur`. When it is not running, the
    // test skips (PostgreSQL asked for but not there) or fails.
    void sunucuyuBaslat(const std::function<void(velmora::server::Storage&)>& doldur);
    // Fresh hooks and settings folder; the client points at the fixture server and, when
    // `bilgisayar` is given, runs on that computer (one of FixtureKullanicilari).
    void testeBasla(const char* bilgisayar = nullptr);
    // Closes the main window, then puts the hooks and settings back.
    void testiBitir();
    void sunucuyuKapat();

    // Logs the fixture's dealer in and shows the main window with the start-up task's notices in;
    // their messages are cleared. False when the window did not open.
    bool bayiOlarakGir();

    FixtureServer& sunucu() const { return *m_sunucu; }
    GuiTestTabani& taban() const { return *m_taban; }
    KancaKayitlari& kayit() const { return m_taban->kayit; }
    // The main window's named child.
    template <class T> T* w(const char* ad) { return bul<T>(m_form.get(), ad); }

    std::unique_ptr<TForm1> m_form;

private:
    std::unique_ptr<FixtureServer> m_sunucu;
    std::unique_ptr<GuiTestTabani> m_taban;
};
