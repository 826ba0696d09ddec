#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;

// The update window: downloads the current installer into the documents folder while it shows
// the progress, starts it silently once its length and digest are checked, and ends the program
// so that the installer can replace it. A failed or doubtful download keeps the previous
// installer, starts nothing, says what went wrong and ends the program too.
class Tdosyaindir : public QDialog {
    Q_OBJECT
public:
    static Tdosyaindir* Yeni(QWidget* owner, int _y);

    QLabel* sLabel1 = nullptr;
    QLabel* bilgi = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    Tdosyaindir(QWidget* owner, int _y);
    void FormActivate();
    void Indir();
    void Kur(const QString& yol);
    void NetHTTPClient1ReceiveData(qint64 uzunluk, qint64 okunan);
    void NetHTTPClient1RequestError(const QString& hata);

    bool basladi = false;
    QString m_adres;
};
