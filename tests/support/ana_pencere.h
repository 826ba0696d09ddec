#pragma once

// Starts the main window as the program entry does, for the tests that work in it.

#include "app/Unit1.h"
#include "gui_test_tabani.h"
#include "platform/tasks.h"

#include <QTest>

#include <functional>
#include <memory>

// Creates the main window, whose creation runs the login while `adimlar` play. When the login
// lets the program go on (it asked for no exit), the window is shown at `boyut` and the start-up
// task's notices are in; otherwise the answer is null and `takilan` names the step that never came.
// `giristenSonra` runs after the login, before the start-up task gets the event loop.
inline std::unique_ptr<TForm1> programiBaslat(const KancaKayitlari& kayit, QVector<ModalSenaryo::Adim> adimlar,
                                              QSize boyut = QSize(1400, 800), QString* takilan = nullptr,
                                              const std::function<void()>& giristenSonra = {})
{
    ModalSenaryo senaryo(std::move(adimlar));
    auto form = std::make_unique<TForm1>();
    if (takilan)
        *takilan = senaryo.takilanAdim();
    if (!kayit.sonlandirmalar.isEmpty())
        return nullptr;
    if (giristenSonra)
        giristenSonra();
    QWidget* pencere = form.get();
    pencere->resize(boyut);
    pencere->show();
    if (!QTest::qWaitForWindowExposed(pencere))
        return nullptr;
    velmora::waitForTaskWork();
    return form;
}

// The fixture's dealer, logged in with his password.
inline std::unique_ptr<TForm1> bayiOlarakBaslat(const KancaKayitlari& kayit,
                                                const std::function<void()>& giristenSonra = {})
{
    return programiBaslat(kayit, {ModalSenaryo::girisiDoldur(QStringLiteral("BAYI"), QStringLiteral("1234"))},
                          QSize(1400, 800), nullptr, giristenSonra);
}
