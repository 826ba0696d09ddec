/*
 * Collects the main window's shortcuts from its actions and buttons and shows them in a read-only
 * table of caption, key and place. kisayollar walks every QAction and QAbstractButton under the
 * window, keeps one entry per caption and key, and puts the "Her yerde" entries first. The dialog
 * only displays the list it is handed, so the caller builds it with kisayollar first.
 */
#include "kisayollarU.h"

#include <QAbstractButton>
#include <QAction>
#include <QHeaderView>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The caption of the tab that holds `nesne`, without its count ("7=Sepet" -> "Sepet").
QString sekmeAdi(const QObject* nesne, const QTabWidget* sayfalar)
{
    // Climbs through the object's parents until one is a page of the tab widget. With a null tab
    // widget every index is -1, so the place falls back to "Her yerde".
    for (const QObject* o = nesne; o; o = o->parent()) {
        const int i = sayfalar ? sayfalar->indexOf(qobject_cast<QWidget*>(const_cast<QObject*>(o))) : -1;
        if (i >= 0)
            return sayfalar->tabText(i).remove(QRegularExpression(QStringLiteral("^\\d+=")));
    }
    return QStringLiteral("Her yerde");
}

QString yalinMetin(QString metin)
{
    // "&Kaydet" -> "Kaydet": the mnemonic marker is dropped so that captions read and compare as
    // plain text.
    return metin.remove(QLatin1Char('&')).trimmed();
}

// Shown, or on a tab that is merely not the current one: a hidden tab does not hide its keys.
bool gorunur(const QWidget* w, const QTabWidget* sayfalar)
{
    for (; w && !w->isWindow(); w = w->parentWidget()) {
        // Reaching a tab page ends the walk as visible before that page's own hidden flag is
        // checked, because the tab widget hides every page that is not current.
        if (sayfalar && sayfalar->indexOf(const_cast<QWidget*>(w)) >= 0)
            return true;
        if (w->isHidden())
            return false;
    }
    return true;
}

} // namespace

QVector<Tkisayollar::Kisayol> Tkisayollar::kisayollar(const QWidget* pencere, const QTabWidget* sayfalar)
{
    QVector<Kisayol> sonuc;
    QSet<QString> gorulen;
    auto ekle = [&](const QString& islem, const QKeySequence& tus, const QString& yer) {
        if (tus.isEmpty() || islem.isEmpty())
            return;
        const Kisayol k{islem, tus.toString(QKeySequence::NativeText), yer};
        // Caption and key together form the key, so the same shortcut found on several objects is
        // listed once, with the place where it was first found.
        const QString anahtar = k.islem + QLatin1Char('\n') + k.tus;
        if (gorulen.contains(anahtar))
            return;
        gorulen.insert(anahtar);
        sonuc.append(k);
    };
    for (const QAction* a : pencere->findChildren<QAction*>()) {
        if (!a->isVisible())
            continue;
        // Window and application shortcuts work whatever tab is current, so they are listed under
        // "Her yerde" and not under their tab.
        const bool genel =
            a->shortcutContext() == Qt::WindowShortcut || a->shortcutContext() == Qt::ApplicationShortcut;
        for (const QKeySequence& tus : a->shortcuts())
            ekle(yalinMetin(a->text()), tus, genel ? QStringLiteral("Her yerde") : sekmeAdi(a, sayfalar));
    }
    for (const QAbstractButton* b : pencere->findChildren<QAbstractButton*>()) {
        if (gorunur(b, sayfalar))
            ekle(yalinMetin(b->text()), b->shortcut(), sekmeAdi(b, sayfalar));
    }
    // stable_sort keeps the discovery order within one place. Other places are ordered by their
    // caption text.
    std::stable_sort(sonuc.begin(), sonuc.end(), [](const Kisayol& x, const Kisayol& y) {
        const bool xGenel = x.yer == QLatin1String("Her yerde");
        const bool yGenel = y.yer == QLatin1String("Her yerde");
        return xGenel != yGenel ? xGenel : x.yer < y.yer;
    });
    return sonuc;
}

Tkisayollar::Tkisayollar(const QVector<Kisayol>& kisayollar, QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("kisayollar"));
    setWindowTitle(QStringLiteral("Kısayollar"));
    resize(560, 520);
    liste = new QTableWidget(static_cast<int>(kisayollar.size()), 3, this);
    liste->setObjectName(QStringLiteral("liste"));
    liste->setHorizontalHeaderLabels({QStringLiteral("İşlem"), QStringLiteral("Kısayol"), QStringLiteral("Yer")});
    liste->setEditTriggers(QAbstractItemView::NoEditTriggers);
    liste->setSelectionBehavior(QAbstractItemView::SelectRows);
    liste->verticalHeader()->hide();
    liste->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    liste->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    liste->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    for (int i = 0; i < kisayollar.size(); ++i) {
        liste->setItem(i, 0, new QTableWidgetItem(kisayollar[i].islem));
        liste->setItem(i, 1, new QTableWidgetItem(kisayollar[i].tus));
        liste->setItem(i, 2, new QTableWidgetItem(kisayollar[i].yer));
    }
    auto* kapat = new QPushButton(QStringLiteral("Kapat"), this);
    kapat->setObjectName(QStringLiteral("Kapat"));
    connect(kapat, &QPushButton::clicked, this, &QDialog::accept);
    auto* duzen = new QVBoxLayout(this);
    duzen->addWidget(liste, 1);
    duzen->addWidget(kapat, 0, Qt::AlignRight);
    liste->setFocus();
}
