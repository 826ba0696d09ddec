#pragma once

#include "records/kayitlar.h"

#include <QDialog>

namespace velmora {
class ServerConnection;
}

// The request window for a new account: tells the user that this computer is not registered
// and shows its identifier to pass on. It sends no request itself.
class Tkullanicikayit : public QDialog {
    Q_OBJECT
public:
    // A new-account request for a computer that the server does not know.
    static Tkullanicikayit* Yeni(QWidget* parent, velmora::ServerConnection& bag, const TSonucBilgisi& bilgi);

private:
    Tkullanicikayit(QWidget* parent, const TSonucBilgisi& bilgi);
    TSonucBilgisi m_bilgi;
};
