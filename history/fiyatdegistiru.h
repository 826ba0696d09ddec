#pragma once

#include <QDialog>
#include <QVector>

class QDoubleSpinBox;
class QLabel;
class QPushButton;

// "Fiyat Değiştir": a new unit price and discount rate for a balance line, with a preview of the
// net price and the price with the line's tax.
class Tfiyatdegistir : public QDialog {
    Q_OBJECT
public:
    explicit Tfiyatdegistir(QWidget* owner);

    // The line's tax rate and its further discounts, which the preview applies.
    void satiraGore(double kdvOrani, const QVector<double>& sonrakiIndirimler);
    void setFiyat(double fiyat);
    void setIskonto(double iskonto);
    double fiyat() const;
    double iskonto() const;

    QDoubleSpinBox* _fiyat = nullptr;
    QDoubleSpinBox* _iskonto = nullptr;
    QLabel* LBLNET = nullptr;
    QLabel* LABELKDV = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

private:
    void onizle();
    void Button1Click();

    double m_kdvOrani = 0;
    QVector<double> m_sonrakiIndirimler;
};
