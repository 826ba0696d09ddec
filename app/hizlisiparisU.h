#pragma once

#include "platform/data_set.h"
#include "rules/hizli_siparis.h"
#include "rules/tekrar_siparis.h"

#include <QDialog>
#include <QHash>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class SekmeOrtami;

namespace velmora {
class GridView;
}

// Quick order: a list of codes and quantities, pasted or read from a file, is matched against the
// catalogue as the stock search matches codes and shown line by line with the item, its price and
// the quantity raised to the pack quantity; "Sepete Ekle" puts the good lines into the basket and
// reports for each line what became of it. A reorder fills the list with the lines of an earlier
// order and shows the ordered price and quantity next to today's, with what differs.
class Thizlisiparis : public QDialog {
    Q_OBJECT
public:
    Thizlisiparis(SekmeOrtami& ortam, QWidget* owner);

    // Puts the lines of an earlier order into the list and previews them.
    void tekrarSiparis(const QVector<TekrarSatiri>& satirlar);

    // One item a code may stand for, with what the basket needs of it.
    struct Aday {
        int stokno = 0;
        int durum = -1;
        QString barkod, adi, marka;
        double fiyat = 0, netFiyat = 0, kdv = 0;
        double ind1 = 0, ind2 = 0, ind3 = 0, ind4 = 0;
        int k = 0;
        int koli = 1;
    };
    // What became of a line in the basket.
    enum class Sonuc { Yok, Eklendi, Birlesti, Reddedildi, Eklenmedi, Bilinmiyor };

private:
    struct Satir {
        HizliSatir girdi;
        QVector<Aday> adaylar;
        int secilen = -1;                   // index into adaylar
        std::optional<TekrarSatiri> tekrar; // the ordered line of a reorder
        Sonuc sonuc = Sonuc::Yok;
        const Aday* aday() const { return secilen >= 0 ? &adaylar[secilen] : nullptr; }
        bool gonderilir() const { return aday() && girdi.miktar.has_value(); }
        int miktar() const;
    };
    // A basket line as read back: its number and quantity, and what an update sends again.
    struct Sepetteki {
        int sirano = 0;
        double miktar = 0;
        QString barkod, stokadi;
        double kdv = 0, birimFiyat = 0, ind1 = 0, ind2 = 0, ind3 = 0, ind4 = 0;
    };

    void OnizleClick();
    void DosyaAcClick();
    void SepeteEkleClick();
    void secimIste(int satir);
    void satiriGoster(int satir);
    void ozetiGoster();
    bool adaylariBul(const QStringList& kodlar, QHash<QString, QVector<Aday>>& bulunan);
    // The basket by stock number; false when it cannot be read (the message shown when `mesaj`).
    bool sepetiOku(QHash<int, Sepetteki>& sepettekiler, bool mesaj);

    SekmeOrtami& m_ortam;
    QVector<Satir> m_satirlar;
    // The quantity each item had in the basket before this list first went to it, so that sending
    // again aims at the same total instead of adding once more.
    QHash<int, double> m_oncekiMiktar;
    QHash<int, double> m_eklenenMiktar; // what this list has put into each item's line
    // The ordered lines of a reorder by code key, in the order the list names the code.
    QHash<QString, QVector<TekrarSatiri>> m_tekrar;
    bool m_calisiyor = false;
    velmora::DataSet onizleme;

    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* Onizle = nullptr;
    QPushButton* DosyaAc = nullptr;
    QPushButton* SepeteEkle = nullptr;
    QPushButton* Kapat = nullptr;
    QProgressBar* ilerleme = nullptr;
    QLabel* ozet = nullptr;
    velmora::GridView* cxGrid1 = nullptr;
};
