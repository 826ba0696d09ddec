/*
 * Scrolls a row of text items across the widget by drawing one cached pixmap at a moving x offset.
 * Any change to items, spacing, font or palette marks that strip stale, and the strip is rebuilt
 * lazily on the next paint or contentWidth call. A precise timer drives step, which advances the
 * offset by elapsed time and wraps it once the whole line has passed. updateTimer starts or stops
 * that timer whenever activity, visibility or the item list changes.
 */
#include "marquee.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QPainter>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace velmora {

Marquee::Marquee(QWidget* parent)
    : QWidget(parent)
{
    // A 16 ms tick gives roughly 60 frames a second; the distance moved comes from m_clock, not
    // from the tick count.
    m_timer.setInterval(16);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &Marquee::step);
}

void Marquee::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    updateTimer();
}

void Marquee::clearItems()
{
    m_items.clear();
    itemsChanged();
}

int Marquee::addItem(const QString& text, ItemStyle style)
{
    m_items.append({text, style});
    itemsChanged();
    // The new item is last because append adds at the end, e.g. the third item added returns 2.
    return int(m_items.size()) - 1;
}

void Marquee::setItemStyle(int index, ItemStyle style)
{
    if (index < 0 || index >= m_items.size())
        return;
    m_items[index].style = style;
    itemsChanged();
}

void Marquee::setItemSpacing(int pixels)
{
    m_spacing = std::max(0, pixels);
    itemsChanged();
}

void Marquee::setSpeed(int pixelsPerSecond)
{
    // At least 1 so the line always moves; the new speed applies from the next step without
    // resetting the offset.
    m_speed = std::max(1, pixelsPerSecond);
}

QSize Marquee::sizeHint() const
{
    return {200, fontMetrics().height() + 8};
}

int Marquee::contentWidth()
{
    if (!m_stripValid)
        renderStrip();
    // The pixmap width is in device pixels; dividing by its ratio gives logical pixels, e.g. 300
    // at ratio 1.5 gives 200.
    return m_strip.isNull() ? 0 : qRound(m_strip.width() / m_strip.devicePixelRatioF());
}

void Marquee::itemsChanged()
{
    m_stripValid = false;
    // A changed line starts over from the right edge.
    m_scrolled = 0;
    updateTimer();
    update();
}

void Marquee::renderStrip()
{
    // Marked valid before the empty check, so an empty list leaves a null strip that is not
    // rebuilt on every paint.
    m_stripValid = true;
    m_strip = QPixmap();
    if (m_items.isEmpty())
        return;

    // Each item as a document without wrapping, laid out one after the other.
    std::vector<std::unique_ptr<QTextDocument>> documents;
    qreal width = 0;
    qreal height = 0;
    for (const Item& item : std::as_const(m_items)) {
        auto document = std::make_unique<QTextDocument>();
        document->setDefaultFont(font());
        document->setDocumentMargin(0);
        if (item.style == ItemStyle::Html)
            document->setHtml(item.text);
        else
            document->setPlainText(item.text);
        // Spacing goes only between items: widths 40 and 60 with spacing 5 give 105.
        if (width > 0)
            width += m_spacing;
        width += document->idealWidth();
        height = std::max(height, document->size().height());
        documents.push_back(std::move(document));
    }

    const qreal ratio = devicePixelRatioF();
    // At least 1 pixel, so a non-empty list never yields a null strip.
    const int stripWidth = std::max(1, int(std::ceil(width)));
    const int stripHeight = std::max(1, int(std::ceil(height)));
    m_strip = QPixmap(QSize(stripWidth, stripHeight) * ratio);
    m_strip.setDevicePixelRatio(ratio);
    m_strip.fill(Qt::transparent);
    QPainter p(&m_strip);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    // Documents draw text in QPalette::Text; mapping it to WindowText gives the ticker the
    // widget's label colour.
    context.palette.setColor(QPalette::Text, palette().color(QPalette::WindowText));
    qreal x = 0;
    for (const auto& document : documents) {
        p.save();
        // Each item is centred vertically within the tallest one.
        p.translate(x, (stripHeight - document->size().height()) / 2);
        document->documentLayout()->draw(&p, context);
        p.restore();
        x += document->idealWidth() + m_spacing;
    }
}

void Marquee::updateTimer()
{
    // The clock restarts only when the timer starts from stopped, so time spent paused is not
    // counted as scrolling.
    const bool run = m_active && isVisible() && !m_items.isEmpty();
    if (run && !m_timer.isActive()) {
        m_clock.start();
        m_timer.start();
    } else if (!run) {
        m_timer.stop();
    }
}

void Marquee::step()
{
    // Moves by elapsed time, so a busy user-interface thread does not slow the line down.
    m_scrolled += m_clock.restart() * m_speed / 1000.0;
    // The strip enters at x = width() and has left once x reaches -contentWidth: with a 200-wide
    // widget and 150 of content the cycle is 350, and 360 wraps to 10, drawing the strip at 190.
    const double cycle = width() + contentWidth();
    if (m_scrolled > cycle)
        m_scrolled = std::fmod(m_scrolled, cycle);
    update();
}

void Marquee::paintEvent(QPaintEvent*)
{
    if (!m_stripValid)
        renderStrip();
    if (m_strip.isNull())
        return;
    QPainter p(this);
    const qreal stripHeight = m_strip.height() / m_strip.devicePixelRatioF();
    p.drawPixmap(QPointF(width() - m_scrolled, (height() - stripHeight) / 2), m_strip);
}

void Marquee::changeEvent(QEvent* event)
{
    // Font and palette changes alter glyph sizes and colours, so the strip is redrawn; the scroll
    // position is kept.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
        m_stripValid = false;
        update();
    }
    QWidget::changeEvent(event);
}

void Marquee::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Called after the base class so isVisible already reflects the new state.
    updateTimer();
}

void Marquee::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    updateTimer();
}

} // namespace velmora
