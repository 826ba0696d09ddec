/*
 * Encodes three 157 by 93 frames as a GIF, decodes them with Qt's GIF reader and requires every
 * pixel back unchanged, then checks that encodeGif refuses bad input.
 */
#include "server/demo/banner_gif.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

#include <stdexcept>

using velmora::server::encodeGif;

class TestBannerGif : public QObject {
    Q_OBJECT

private slots:
    void gifEncoderRoundTripsEveryPixel();
};

// Exact pixels after decoding, through frames that fill and restart the code table.
void TestBannerGif::gifEncoderRoundTripsEveryPixel()
{
    QVector<QImage> frames;
    QImage noise(157, 93, QImage::Format_RGB32); // 256 colours at random: many table restarts
    // A fixed seed, so the noise frame is the same on every run.
    QRandomGenerator random(7);
    QVector<QRgb> palette;
    for (int i = 0; i < 256; ++i)
        palette << qRgb(i, (i * 37) & 0xff, 255 - i);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, palette[random.bounded(256)]);
    frames << noise;
    QImage flat(157, 93, QImage::Format_RGB32); // one colour: long runs, the widest codes
    flat.fill(qRgb(12, 34, 56));
    frames << flat;
    QImage drawn(157, 93, QImage::Format_RGB32);
    drawn.fill(Qt::white);
    QPainter p(&drawn);
    p.setPen(Qt::red);
    for (int i = 0; i < 93; i += 3)
        p.drawLine(0, i, 156, 92 - i);
    p.end();
    frames << drawn;

    QBuffer buffer;
    // One delay per frame.
    buffer.setData(encodeGif(frames, {5, 10, 20}));
    QImageReader reader(&buffer, "gif");
    // Frames must come back in order and equal after conversion to RGB32; after the third, a read
    // gives a null image, so no extra frame was written.
    for (int i = 0; i < frames.size(); ++i) {
        const QImage decoded = reader.read().convertToFormat(QImage::Format_RGB32);
        QVERIFY2(!decoded.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(decoded, frames[i]);
    }
    QVERIFY(reader.read().isNull());
    // No frames at all, or two frames of different sizes given one delay, throw
    // std::invalid_argument.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, encodeGif({}, {1}));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, encodeGif({noise, QImage(10, 10, QImage::Format_RGB32)}, {1}));
}

QTEST_MAIN(TestBannerGif)
#include "test_banner_gif.moc"
