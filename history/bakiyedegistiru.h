#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QSpinBox;

// "Bakiye Değiştir": a balance line's item and quantities, and the new balance to set.
class Tbakiyedegistir : public QDialog {
    Q_OBJECT
public:
    explicit Tbakiyedegistir(QWidget* owner);

    // The new balance starts at the line's current balance, so that confirming at once keeps it.
    void eskiBakiyedenBasla(double kalan);

    QLabel* barkod = nullptr;
    QLabel* adi = nullptr;
    QLabel* finishkod = nullptr;
    QLabel* marka = nullptr;
    QLabel* model = nullptr;
    QLabel* alinansiparis = nullptr;
    QLabel* teslimedilen = nullptr;
    QLabel* elimizde = nullptr;
    QLabel* eskibakiye = nullptr;
    QSpinBox* adet = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
