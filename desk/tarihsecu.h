#pragma once

#include <QDialog>

class QDateEdit;
class QLabel;
class QPushButton;

// "Tarih Seç": one or two whole days for a customer report. Both pickers start at today; "Seç"
// closes the dialog with OK, the close box without.
class Ttarihsec : public QDialog {
    Q_OBJECT
public:
    explicit Ttarihsec(QWidget* owner);

    // Hides the second date, for the reports of one day.
    void tekTarih();
    QDate tarih1() const;
    QDate tarih2() const;

private:
    void FormCreate();

    QLabel* Label1 = nullptr;
    QDateEdit* DateTimePicker1 = nullptr;
    QLabel* Label2 = nullptr;
    QDateEdit* DateTimePicker2 = nullptr;
    QPushButton* Button1 = nullptr;
};
