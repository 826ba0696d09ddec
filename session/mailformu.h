#pragma once

#include "records/kayitlar.h"

#include <QDialog>

#include <memory>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace velmora {
class ServerConnection;
}

// "Mail Gönder": a free-text mail with a title, sent in the background with the customer
// details the server keeps for this computer. Callers show it modally and free it; it stays
// open until a running send has ended.
class Tmailform : public QDialog {
    Q_OBJECT
public:
    static Tmailform* Ac(QWidget* owner, const TSonucBilgisi& bilgi, const velmora::ServerConnection& bag);
    ~Tmailform() override;

    QLineEdit* baslik = nullptr;
    QPlainTextEdit* konu = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button1 = nullptr;

    void Button2Click();
    void Button1Click();

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    enum class Sonuc { Gonderildi, Hata, BaglantiYok };

    Tmailform(QWidget* owner, const TSonucBilgisi& bilgi, const velmora::ServerConnection& bag);
    bool Denetle();
    // Runs on a pool thread: fetches the customer details and sends the mail on `con`.
    static Sonuc MailGonder(velmora::ServerConnection& con, const QString& idsi, const QString& baslik,
                            const QString& konu);
    bool gonderiyor() const;

    // Shared with a running send, which works on it off the user-interface thread.
    std::shared_ptr<velmora::ServerConnection> con;
    TSonucBilgisi m_bilgi;
};
