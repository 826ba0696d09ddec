/*
 * Draws the tab and file-type pictures with QPainter. Each picture is a lambda passed to ciz on a
 * 32-unit square. Helpers draw the shared pen, magnifier and ruled sheet in one blue palette.
 * sekmeResmi maps a tab index to its picture, and dosyaTuruResimleri gives a fixed list of
 * labelled document pictures. Both build their pictures once, on the first call, in function-local
 * statics.
 */
#include "sekme_resimleri.h"

#include "grid_helpers/cizim.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>

namespace {

const QColor kMavi(31, 78, 121);
const QColor kAcikMavi(214, 228, 242);

void kalem(QPainter& p, const QColor& renk, double kalinlik = 2)
{
    // Round caps and joins keep the short strokes of these small pictures from ending in hard
    // corners.
    p.setPen(QPen(renk, kalinlik, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

void buyutec(QPainter& p, QPointF merkez, double yaricap)
{
    // The ring's thickness follows the radius: radius 6 gives a pen of about 2.3, so the magnifier
    // keeps its look at any size.
    kalem(p, kMavi, yaricap / 2.6);
    p.setBrush(kAcikMavi);
    p.drawEllipse(merkez, yaricap, yaricap);
    // The handle starts 0.72 of the radius along each axis, about on the ring at 45 degrees, and
    // runs out to 2.1 times that offset. For radius 5.5 at (21,19), it goes from about (25,23) to
    // (29.3,27.3).
    const double k = yaricap * 0.72;
    p.drawLine(merkez + QPointF(k, k), merkez + QPointF(k * 2.1, k * 2.1));
}

// A sheet of paper with ruled lines.
void kagit(QPainter& p, const QRectF& alan, int cizgi)
{
    kalem(p, kMavi, 1.6);
    p.setBrush(Qt::white);
    p.drawRoundedRect(alan, 2, 2);
    kalem(p, QColor(120, 140, 165), 1.4);
    for (int i = 0; i < cizgi; ++i) {
        // Lines start 6 below the top and are 4.5 apart. stokListesi's five lines on a sheet from
        // y 3 to 28 fall at y 9 to 27, so each extra line needs 4.5 more height to fit.
        const double y = alan.top() + 6 + i * 4.5;
        p.drawLine(QPointF(alan.left() + 4, y), QPointF(alan.right() - 4, y));
    }
}

QPixmap stokListesi()
{
    return ciz(32, [](QPainter& p) {
        kagit(p, QRectF(3, 3, 20, 25), 5);
        buyutec(p, QPointF(21, 19), 5.5);
    });
}

QPixmap ekstre()
{
    return ciz(32, [](QPainter& p) {
        kagit(p, QRectF(5, 2, 22, 28), 3);
        kalem(p, QColor(46, 150, 72), 2.2);
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(9, 26), QPointF(14, 21), QPointF(18, 23), QPointF(24, 17)}));
    });
}

QPixmap dosyalar()
{
    return ciz(32, [](QPainter& p) {
        kalem(p, QColor(170, 120, 20), 1.6);
        p.setBrush(QColor(240, 196, 90));
        QPainterPath klasor;
        klasor.moveTo(3, 8);
        klasor.lineTo(12, 8);
        klasor.lineTo(15, 11);
        klasor.lineTo(29, 11);
        klasor.lineTo(29, 27);
        klasor.lineTo(3, 27);
        // closeSubpath joins back to (3,8) to finish the folder's back with its tab. The lighter
        // rectangle drawn over the lower part is the front.
        klasor.closeSubpath();
        p.drawPath(klasor);
        p.setBrush(QColor(250, 214, 120));
        p.drawRect(QRectF(3, 14, 26, 13));
    });
}

QPixmap oncekiSiparisler()
{
    return ciz(32, [](QPainter& p) {
        kagit(p, QRectF(3, 2, 20, 26), 4);
        kalem(p, kMavi, 1.8);
        p.setBrush(QColor(255, 250, 230));
        p.drawEllipse(QPointF(22, 22), 8, 8);
        p.drawLine(QPointF(22, 22), QPointF(22, 17));
        p.drawLine(QPointF(22, 22), QPointF(25.5, 24));
    });
}

QPixmap duyurular()
{
    return ciz(32, [](QPainter& p) {
        kalem(p, kMavi, 1.6);
        p.setBrush(kAcikMavi);
        p.drawPolygon(QPolygonF(
            {QPointF(4, 12), QPointF(11, 12), QPointF(24, 5), QPointF(24, 27), QPointF(11, 20), QPointF(4, 20)}));
        p.drawRect(QRectF(8, 20, 4, 7));
        kalem(p, QColor(210, 45, 60), 2);
        p.drawLine(QPointF(27, 11), QPointF(30, 9));
        p.drawLine(QPointF(27.5, 16), QPointF(31, 16));
        p.drawLine(QPointF(27, 21), QPointF(30, 23));
    });
}

QPixmap kampanyali()
{
    return ciz(32, [](QPainter& p) {
        kalem(p, QColor(150, 30, 40), 1.6);
        p.setBrush(QColor(210, 45, 60));
        p.drawPolygon(QPolygonF({QPointF(2, 16), QPointF(12, 5), QPointF(30, 5), QPointF(30, 27), QPointF(12, 27)}));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(10, 16), 2, 2);
        // Setting a colour as the pen also sets the text colour, so the "%" is drawn white.
        p.setPen(Qt::white);
        QFont f = p.font();
        f.setPixelSize(15);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(13, 5, 17, 22), Qt::AlignCenter, QStringLiteral("%"));
    });
}

QPixmap bakiyeler()
{
    return ciz(32, [](QPainter& p) {
        kalem(p, kMavi, 1.6);
        p.drawLine(QPointF(3, 28), QPointF(29, 28));
        const QColor renkler[]{QColor(58, 110, 165), QColor(230, 140, 30), QColor(46, 150, 72)};
        // Bars are 6 wide and 8.5 apart, starting at x 5, and rise from the base line at y 28 by
        // their height. The second bar, 20 high, spans y 8 to 28.
        const double boylar[]{12, 20, 8};
        for (int i = 0; i < 3; ++i) {
            p.setBrush(renkler[i]);
            p.drawRect(QRectF(5 + i * 8.5, 28 - boylar[i], 6, boylar[i]));
        }
    });
}

QPixmap sepet()
{
    return ciz(32, [](QPainter& p) {
        kalem(p, kMavi, 2);
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(2, 5), QPointF(7, 5), QPointF(11, 21), QPointF(26, 21)}));
        p.setBrush(kAcikMavi);
        p.drawPolygon(QPolygonF({QPointF(8, 9), QPointF(29, 9), QPointF(26, 18), QPointF(10.5, 18)}));
        p.setBrush(kMavi);
        p.drawEllipse(QPointF(13, 26), 2.2, 2.2);
        p.drawEllipse(QPointF(24, 26), 2.2, 2.2);
    });
}

QPixmap yeniStoklar()
{
    return ciz(32, [](QPainter& p) {
        kalem(p, QColor(170, 120, 0), 1.4);
        p.setBrush(QColor(245, 190, 40));
        p.drawPolygon(yildiz(QPointF(16, 16), 15, 11, 12));
        p.setPen(QColor(120, 60, 0));
        QFont f = p.font();
        f.setPixelSize(8);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(4, 4, 24, 24), Qt::AlignCenter, QStringLiteral("YENİ"));
    });
}

// A page with a folded corner and a coloured band that names the kind.
QPixmap belgeResmi(const QColor& renk, const QString& etiket)
{
    // The lambda captures renk and etiket by reference, which holds only while ciz draws before it
    // returns.
    return ciz(32, [&](QPainter& p) {
        kalem(p, QColor(110, 120, 135), 1.4);
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF({QPointF(6, 2), QPointF(21, 2), QPointF(27, 8), QPointF(27, 30), QPointF(6, 30)}));
        p.drawPolyline(QPolygonF({QPointF(21, 2), QPointF(21, 8), QPointF(27, 8)}));
        p.setPen(Qt::NoPen);
        p.setBrush(renk);
        // The band starts at x 2, left of the page's edge at 6, so the label sticks out like a
        // tag.
        p.drawRoundedRect(QRectF(2, 15, 25, 11), 2, 2);
        p.setPen(Qt::white);
        QFont f = p.font();
        f.setPixelSize(8);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(2, 15, 25, 11), Qt::AlignCenter, etiket);
    });
}

} // namespace

QVector<QPixmap> dosyaTuruResimleri()
{
    // Built once, on the first call. A caller picks a picture by its position, with the "?" page
    // at 0.
    static const QVector<QPixmap> resimler{
        belgeResmi(QColor(120, 128, 140), QStringLiteral("?")),
        belgeResmi(QColor(150, 40, 60), QStringLiteral("MDB")),
        belgeResmi(QColor(40, 140, 150), QStringLiteral("IMG")),
        belgeResmi(QColor(40, 90, 170), QStringLiteral("DOC")),
        belgeResmi(QColor(200, 40, 40), QStringLiteral("PDF")),
        belgeResmi(QColor(215, 100, 30), QStringLiteral("PPT")),
        belgeResmi(QColor(30, 120, 60), QStringLiteral("XLS")),
    };
    return resimler;
}

QPixmap sekmeResmi(int indeks)
{
    // Indices 4 and 9 have no entry, so value returns a null QPixmap for them and for any other
    // missing index.
    static const QHash<int, QPixmap> resimler{
        {0, stokListesi()}, {1, ekstre()},    {2, dosyalar()}, {3, oncekiSiparisler()}, {5, duyurular()},
        {6, kampanyali()},  {7, bakiyeler()}, {8, sepet()},    {10, yeniStoklar()},
    };
    return resimler.value(indeks);
}

QPixmap buyutecResmi()
{
    // The search magnifier alone, at size 24. Unlike the cached pictures, it is drawn again on
    // every call.
    return ciz(24, [](QPainter& p) { buyutec(p, QPointF(10, 10), 6); });
}
