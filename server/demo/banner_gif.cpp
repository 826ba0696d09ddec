/*
 * Builds an animated GIF byte by byte and paints the header banner that uses it. drawBannerGif
 * paints each frame with QPainter and passes frames and delays to encodeGif. encodeGif checks its
 * input, writes the header and the looping extension, then for every frame a graphic control
 * block, an image descriptor, a 256-entry local colour table and the image data. compress produces
 * that image data with LZW, and CodeWriter packs its variable-width codes into bytes and
 * sub-blocks. Nothing is shared between calls, but appendBlocks must follow the last write, since
 * it flushes the partial byte.
 */
#include "banner_gif.h"

#include <QFont>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <stdexcept>

namespace velmora::server {

namespace {

// Writes the low 16 bits little-endian, as every GIF size and delay field needs: 409 becomes 0x99
// then 0x01.
void put16(QByteArray& out, int value)
{
    out.append(static_cast<char>(value & 0xff));
    out.append(static_cast<char>((value >> 8) & 0xff));
}

// Codes of variable width, least significant bit first, cut into data sub-blocks.
class CodeWriter {
public:
    // Codes pile up above the bits still pending: writing clear code 256 at width 9 into an empty
    // writer gives m_bits 256 and m_count 9, emits byte 0x00, and leaves one bit (value 1)
    // pending. m_count stays below 8 between calls, so a 12-bit code never overflows the 32 bits.
    void write(int code, int width)
    {
        m_bits |= static_cast<quint32>(code) << m_count;
        m_count += width;
        while (m_count >= 8) {
            m_bytes.append(static_cast<char>(m_bits & 0xff));
            m_bits >>= 8;
            m_count -= 8;
        }
    }
    void appendBlocks(QByteArray& out)
    {
        // Flushes the last partial byte, whose unused high bits are zero.
        if (m_count > 0)
            m_bytes.append(static_cast<char>(m_bits & 0xff));
        // Sub-blocks hold at most 255 bytes each, and each is preceded by its length: 600 bytes go
        // out as 255, 255 and 90.
        for (qsizetype at = 0; at < m_bytes.size(); at += 255) {
            const qsizetype length = std::min<qsizetype>(255, m_bytes.size() - at);
            out.append(static_cast<char>(length));
            out.append(m_bytes.constData() + at, length);
        }
        // A zero-length block ends the image data.
        out.append('\0');
    }

private:
    // Whole bytes that are waiting to be cut into sub-blocks.
    QByteArray m_bytes;
    // Pending bits, with the least significant bit first; m_count says how many are valid.
    quint32 m_bits = 0;
    int m_count = 0;
};

// GIF's LZW with 8-bit pixels: clear code 256, end code 257, codes of 9 to 12 bits; a full
// table of 4096 entries is started afresh with a clear code.
void compress(const QImage& indexed, QByteArray& out)
{
    constexpr int minCodeSize = 8;
    constexpr int clearCode = 1 << minCodeSize;
    constexpr int endCode = clearCode + 1;
    constexpr int maxCodes = 4096;

    out.append(static_cast<char>(minCodeSize));
    CodeWriter writer;
    // prefix is at most 4095 and the pixel at most 255, so every pair of prefix and pixel gets its
    // own key.
    QHash<quint32, int> table; // (prefix code << 8 | next pixel) -> code
    int width = minCodeSize + 1;
    int next = endCode + 1;
    writer.write(clearCode, width);

    // -1 means no pending string yet, so the first pixel only starts one.
    int prefix = -1;
    for (int y = 0; y < indexed.height(); ++y) {
        const uchar* line = indexed.constScanLine(y);
        for (int x = 0; x < indexed.width(); ++x) {
            const int pixel = line[x];
            if (prefix < 0) {
                prefix = pixel;
                continue;
            }
            const quint32 key = (static_cast<quint32>(prefix) << 8) | static_cast<quint32>(pixel);
            const auto found = table.constFind(key);
            if (found != table.constEnd()) {
                prefix = found.value();
                continue;
            }
            // The pending string has no longer match, so its code goes out at the current width
            // before the new entry changes that width.
            writer.write(prefix, width);
            if (next < maxCodes) {
                // Worked widening: inserting code 512 leaves next at 513, above 1 << 9, so the
                // codes that follow are written at 10 bits.
                table.insert(key, next++);
                // The decoder adds its entry one code later and widens after it: the next code
                // is read one bit wider once the table holds 2^width entries.
                if (next > (1 << width) && width < 12)
                    ++width;
            } else {
                // The clear code goes out at the width in force, and then both sides restart at 9
                // bits with codes from 258.
                writer.write(clearCode, width);
                table.clear();
                width = minCodeSize + 1;
                next = endCode + 1;
            }
            prefix = pixel;
        }
    }
    // Only an image with no pixels leaves prefix at -1, and then only the clear and end codes are
    // written.
    if (prefix >= 0)
        writer.write(prefix, width);
    writer.write(endCode, width);
    writer.appendBlocks(out);
}

} // namespace

QByteArray encodeGif(const QVector<QImage>& frames, const QVector<int>& delaysCentiseconds)
{
    // The first frame fixes the canvas size that every later frame is checked against.
    if (frames.isEmpty() || frames.first().isNull())
        throw std::invalid_argument("encodeGif: no frames");
    const QSize size = frames.first().size();
    if (size.width() > 0xffff || size.height() > 0xffff)
        throw std::invalid_argument("encodeGif: frame too large");
    // The delays must be a single value or exactly one per frame; any other count throws before
    // anything is written.
    if (delaysCentiseconds.size() != 1 && delaysCentiseconds.size() != frames.size())
        throw std::invalid_argument("encodeGif: one delay, or one per frame");

    QByteArray out("GIF89a");
    put16(out, size.width());
    put16(out, size.height());
    out.append('\0'); // no global colour table
    out.append('\0'); // background colour
    out.append('\0'); // pixel aspect ratio
    // Loop forever.
    out.append("\x21\xff\x0bNETSCAPE2.0\x03\x01", 16);
    put16(out, 0);
    out.append('\0');

    for (qsizetype i = 0; i < frames.size(); ++i) {
        const QImage& frame = frames.at(i);
        const int delay = delaysCentiseconds.size() == 1 ? delaysCentiseconds.first() : delaysCentiseconds.at(i);
        if (frame.size() != size)
            throw std::invalid_argument("encodeGif: frames differ in size");
        // Going through RGB32 first gives the same conversion to Indexed8 whatever the source
        // format is; the flags ask Qt for colour reduction without dithering.
        const QImage indexed = frame.convertToFormat(QImage::Format_RGB32)
                                   .convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
        // Graphic control: no transparency, the frame stays until the next replaces it.
        out.append("\x21\xf9\x04\x04", 4);
        // Delays are in centiseconds and are clamped into the 16-bit field, so negative values
        // become 0 and large ones become 65535.
        put16(out, std::clamp(delay, 0, 0xffff));
        out.append('\0');
        out.append('\0');
        // Image descriptor with a local colour table of 256 entries.
        out.append('\x2c');
        // Every frame starts at the top-left corner and covers the whole canvas.
        put16(out, 0);
        put16(out, 0);
        put16(out, size.width());
        put16(out, size.height());
        out.append('\x87');
        const QVector<QRgb> colours = indexed.colorTable();
        // Qt's table may hold fewer than 256 colours; black pads it, so the table always matches
        // the size that the descriptor declares.
        for (int i = 0; i < 256; ++i) {
            const QRgb c = i < colours.size() ? colours.at(i) : qRgb(0, 0, 0);
            out.append(static_cast<char>(qRed(c)));
            out.append(static_cast<char>(qGreen(c)));
            out.append(static_cast<char>(qBlue(c)));
        }
        compress(indexed, out);
    }
    // The GIF trailer byte ends the stream after the last frame.
    out.append('\x3b');
    return out;
}

QByteArray drawBannerGif()
{
    const QSize size(409, 100);
    // The three messages appear in this order, each of them for five frames.
    const QStringList messages{
        QStringLiteral("Fren ve süspansiyonda\nsezon kampanyası"),
        QStringLiteral("16:00'ya kadar verilen siparişler\naynı gün kargoda"),
        QStringLiteral("Yeni gelen ürünler için\n\"Yeni Stoklar\" sekmesine bakınız"),
    };
    QVector<QImage> frames;
    QVector<int> delays;
    for (const QString& message : messages) {
        // Each message slides in over four frames, then stands.
        for (int step = 0; step <= 4; ++step) {
            QImage image(size, QImage::Format_RGB32);
            QPainter p(&image);
            QLinearGradient background(0, 0, size.width(), 0);
            background.setColorAt(0, QColor(0x8e, 0x12, 0x12));
            background.setColorAt(1, QColor(0x3a, 0x06, 0x06));
            p.fillRect(image.rect(), background);
            p.setPen(QColor(0xf5, 0xc5, 0x18));
            QFont brand(QStringLiteral("DejaVu Sans"));
            brand.setPixelSize(18);
            brand.setBold(true);
            p.setFont(brand);
            p.drawText(QRect(12, 6, size.width() - 24, 24), Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("VELMORA OTOMOTİV"));
            p.fillRect(QRect(12, 32, size.width() - 24, 2), QColor(0xf5, 0xc5, 0x18));
            QFont text(QStringLiteral("DejaVu Sans"));
            text.setPixelSize(16);
            p.setFont(text);
            p.setPen(Qt::white);
            // The text starts one banner width to the right and moves a quarter of a width per
            // step: step 0 gives 409, step 2 gives 204 (with integer division) and step 4 gives 0.
            const int offset = (4 - step) * size.width() / 4;
            p.drawText(QRect(12 + offset, 38, size.width() - 24, 58), Qt::AlignLeft | Qt::AlignVCenter, message);
            p.end();
            frames.append(image);
            // Sliding frames last 8 centiseconds; the resting frame holds for 300, which is three
            // seconds.
            delays.append(step < 4 ? 8 : 300);
        }
    }
    return encodeGif(frames, delays);
}

} // namespace velmora::server
