#pragma once

#include <QDialog>
#include <QString>
#include <QVector>

class QTabWidget;
class QTableWidget;

// "Kısayollar": every keyboard shortcut the main window offers at the moment, read off its actions
// and buttons, with where it works.
class Tkisayollar : public QDialog {
    Q_OBJECT
public:
    struct Kisayol {
        QString islem; // the action's caption
        QString tus;   // the key sequence as the platform writes it
        QString yer;   // "Her yerde" or the caption of the tab it belongs to
    };

    // The shortcuts of `pencere`'s visible actions and buttons; tabs are named from `sayfalar`.
    static QVector<Kisayol> kisayollar(const QWidget* pencere, const QTabWidget* sayfalar);

    Tkisayollar(const QVector<Kisayol>& liste, QWidget* owner);

private:
    QTableWidget* liste = nullptr;
};
