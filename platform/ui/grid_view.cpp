/*
 * Provides a data grid widget: a table view reads a data set through a model and a filter proxy,
 * and is paired with a header that has filter buttons, a summary footer and a delegate that paints
 * each cell kind. The table's current row and the data set's cursor follow each other, and a
 * syncing flag stops each move from echoing back. Header filter buttons open menus of a column's
 * distinct values, which set exact-match filters on the proxy. Footer summaries are marked dirty
 * on any model change and recomputed only when the footer next asks for their text.
 */
#include "grid_view.h"
#include "grid_view_p.h"

#include "platform/data_set.h"
#include "platform/ui/data_set_model.h"
#include "rules/number_format.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QSet>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace velmora {

namespace {

constexpr int kFilterButtonWidth = 16;
constexpr int kMaxFilterValues = 500; // a menu longer than this helps nobody
const QString kAllValues = QStringLiteral("(Tümü)");
const QString kEmptyValue = QStringLiteral("(Boş)");

// Type-ahead compares without case and without telling dotted from dotless i, so that "is" finds
// both "İSTANBUL" and "ISTANBUL".
QString searchKey(const QString& text)
{
    QString key = text.toLower();
    // Lowering folds both forms of i together: the dotless ı is mapped to i, and the combining dot
    // above, which lowering İ can leave after the i, is removed; "İSTANBUL" and "ISTANBUL" both
    // give "istanbul".
    key.replace(QChar(0x0131), QLatin1Char('i'));
    key.remove(QChar(0x0307));
    return key;
}

bool isNumericField(FieldType type)
{
    // Dates count as numeric because they are stored as day numbers; this puts them in numeric
    // order in the filter menu.
    return type == FieldType::Int32 || type == FieldType::Int64 || type == FieldType::Double || type == FieldType::Date;
}

} // namespace

QVector<int> columnWidthsByWeight(const QVector<int>& weights, int gridWidth)
{
    QVector<int> widths;
    if (weights.isEmpty())
        return widths;
    // The grid's width minus a 30-pixel allowance is shared out; a grid narrower than that has
    // nothing to share.
    const int available = std::max(gridWidth - 30, 0);
    // Negative weights count as zero in the sum and in the widths.
    const int sum = std::accumulate(weights.cbegin(), weights.cend(), 0,
                                    [](int total, int weight) { return total + std::max(weight, 0); });
    widths.reserve(weights.size());
    // With no positive weight the space is split evenly; `weights` is not empty here, so the
    // division is defined.
    if (sum == 0) {
        const int share = available / static_cast<int>(weights.size());
        widths.fill(std::max(share, kMinimumColumnWidth), weights.size());
        return widths;
    }
    // Integer units: with weights {1, 2, 1} and a grid width of 430, available is 400 and the unit
    // is 100, giving 100, 200 and 100. At a width of 433 the spare 3 pixels go unused, and when
    // the sum exceeds the available width the unit is 0 and every column gets the minimum width.
    const int unit = available / sum;
    for (int weight : weights)
        widths.append(std::max(std::max(weight, 0) * unit, kMinimumColumnWidth));
    return widths;
}

// --- filter model -----------------------------------------------------------------------------

void GridFilterModel::setColumnFilter(int column, const QString& value)
{
    // A column holds one filter value; setting it again replaces the old one.
    m_filters.insert(column, value);
    invalidate(); // one layout change; a row-by-row update is slow on long lists
}

void GridFilterModel::clearColumnFilter(int column)
{
    // Only invalidates when the column actually had a filter.
    if (m_filters.remove(column))
        invalidate(); // one layout change; a row-by-row update is slow on long lists
}

void GridFilterModel::clearColumnFilters()
{
    if (m_filters.isEmpty())
        return;
    m_filters.clear();
    invalidate(); // one layout change; a row-by-row update is slow on long lists
}

bool GridFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    // Filters on several columns combine: a row is shown only when every filtered column's key
    // text equals its value exactly. With no filters every row passes.
    for (auto it = m_filters.cbegin(); it != m_filters.cend(); ++it) {
        const QModelIndex index = sourceModel()->index(sourceRow, it.key(), sourceParent);
        if (index.data(DataSetModel::KeyRole).toString() != it.value())
            return false;
    }
    return true;
}

// --- header -----------------------------------------------------------------------------------

GridHeader::GridHeader(GridView* grid, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent)
    , m_grid(grid)
{
    // Clickable sections are needed for the press handling below.
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void GridHeader::setFilterButtonsVisible(bool visible)
{
    m_buttons = visible;
    viewport()->update();
}

// The button is the last 16 pixels of the section at full height: a section at x 100 and 80 wide
// has its button at x 164 to 179.
QRect GridHeader::buttonRectIn(const QRect& section) const
{
    return QRect(section.right() - kFilterButtonWidth + 1, section.top(), kFilterButtonWidth, section.height());
}

bool GridHeader::hasFilterButton(int logicalIndex) const
{
    // Columns bound to no field have no values to choose from.
    return m_buttons && logicalIndex >= 0 && logicalIndex < m_grid->m_columns.size() &&
           !m_grid->m_columns[logicalIndex].fieldName.isEmpty();
}

QRect GridHeader::filterButtonRect(int logicalIndex) const
{
    // An empty rectangle contains no point, so presses on hidden sections or those without a
    // button fall through to the normal header handling.
    if (!hasFilterButton(logicalIndex) || isSectionHidden(logicalIndex))
        return {};
    // The viewport position includes the horizontal scroll, so the rectangle matches where the
    // section is currently painted.
    return buttonRectIn(QRect(sectionViewportPosition(logicalIndex), 0, sectionSize(logicalIndex), height()));
}

void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    // The base painting can leave the painter changed; restoring it keeps the arrow's brush and
    // pen independent of it.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    // A section narrower than two button widths has no room for both the caption and the arrow, so
    // the arrow is left out.
    if (!hasFilterButton(logicalIndex) || rect.width() < 2 * kFilterButtonWidth)
        return;
    const bool filtered = m_grid->m_filter->hasColumnFilter(logicalIndex);
    const QRect button = buttonRectIn(rect);
    const QPointF centre = QRectF(button).center();
    // A small triangle 8 pixels wide and 5 high, centred in the button and drawn in the highlight
    // colour when the column is filtered.
    QPainterPath arrow;
    arrow.moveTo(centre.x() - 4, centre.y() - 2);
    arrow.lineTo(centre.x() + 4, centre.y() - 2);
    arrow.lineTo(centre.x(), centre.y() + 3);
    arrow.closeSubpath();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(filtered ? palette().color(QPalette::Highlight) : palette().color(QPalette::Mid));
    painter->drawPath(arrow);
    painter->restore();
}

void GridHeader::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const int logical = logicalIndexAt(pos);
    // A left press on a filter button never reaches the base handler, so it does not also count as
    // a press on the section.
    if (event->button() == Qt::LeftButton && logical >= 0 && filterButtonRect(logical).contains(pos)) {
        // The menu position is the button's bottom-left corner, so the menu opens just under the
        // arrow.
        emit filterButtonClicked(logical, viewport()->mapToGlobal(filterButtonRect(logical).bottomLeft()));
        event->accept();
        return;
    }
    QHeaderView::mousePressEvent(event);
}

QSize GridHeader::sectionSizeFromContents(int logicalIndex) const
{
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    // Fitting a column to its contents leaves room for the arrow beside the caption.
    if (hasFilterButton(logicalIndex))
        size.rwidth() += kFilterButtonWidth;
    return size;
}

// --- table ------------------------------------------------------------------------------------

GridTable::GridTable(GridView* grid, QWidget* parent)
    : QTableView(parent)
    , m_grid(grid)
{
}

void GridTable::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    // Every character must be printable, so Tab, Enter and Escape keep their usual meaning.
    const bool printable =
        !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isPrint(); });
    // Shift still types, so capitals search too; shortcuts with Ctrl or Alt and all navigation
    // keys go to the table.
    if (m_grid->m_incrementalSearch && printable && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        m_grid->typeAhead(text);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

// --- footer -----------------------------------------------------------------------------------

GridFooter::GridFooter(GridView* grid, QWidget* parent)
    : QWidget(parent)
    , m_grid(grid)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
}

QSize GridFooter::sizeHint() const
{
    // One line of text plus 8 pixels of padding; the width is a nominal value that the layout
    // stretches.
    return {100, fontMetrics().height() + 8};
}

void GridFooter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    // A line across the top separates the footer from the table.
    painter.drawLine(0, 0, width(), 0);
    painter.setPen(palette().color(QPalette::ButtonText));
    const QHeaderView* header = m_grid->m_header;
    // The table viewport's left edge, expressed in the footer's own coordinates; adding a
    // section's viewport position places each summary directly under its column, scrolling
    // included.
    const int offset = m_grid->m_table->viewport()->mapTo(m_grid, QPoint(0, 0)).x() - x();
    // Only columns that have a summary are painted.
    for (auto it = m_grid->m_summaryKinds.cbegin(); it != m_grid->m_summaryKinds.cend(); ++it) {
        const int column = it.key();
        if (header->isSectionHidden(column))
            continue;
        const QRect cell(offset + header->sectionViewportPosition(column), 0, header->sectionSize(column), height());
        const QString text = m_grid->summaryText(m_grid->m_columns[column].objectName);
        // The horizontal alignment is the column's own, so totals line up with the numbers above
        // them; the vertical alignment is always centred.
        const Qt::Alignment alignment =
            (m_grid->m_model->alignment(column) & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
        painter.drawText(cell.adjusted(4, 0, -4, 0), static_cast<int>(alignment), text);
    }
}

// --- delegate ---------------------------------------------------------------------------------

GridDelegate::GridDelegate(GridView* grid)
    : QStyledItemDelegate(grid)
    , m_grid(grid)
{
}

const GridColumn& GridDelegate::columnOf(const QModelIndex& index) const
{
    return m_grid->m_columns[index.column()];
}

void GridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const GridColumn& column = columnOf(index);
    // The column's own setting decides wrapping, whatever the style option carried in.
    if (column.wrap)
        option->features |= QStyleOptionViewItem::WrapText;
    else
        option->features &= ~QStyleOptionViewItem::WrapText;
    option->state &= ~QStyle::State_HasFocus; // whole rows are focused, never one cell
}

void GridDelegate::paintBackground(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    // Draws the row's background, selection and alternating colours, with the text, icon and check
    // indicator removed, so that each kind can paint its own content on top.
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    background.icon = QIcon();
    background.features &= ~(QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration |
                             QStyleOptionViewItem::HasDisplay);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);
}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const GridColumn& column = columnOf(index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    switch (column.kind) {
    case CellKind::Text:
    case CellKind::Number:
        QStyledItemDelegate::paint(painter, option, index);
        return;
    case CellKind::CheckBox: {
        paintBackground(painter, option, index);
        const QVariant state = index.data(Qt::CheckStateRole);
        // A cell with no check state gets only its background.
        if (!state.isValid())
            return;
        QStyleOptionViewItem check = option;
        const QSize size(style->pixelMetric(QStyle::PM_IndicatorWidth, &option, widget),
                         style->pixelMetric(QStyle::PM_IndicatorHeight, &option, widget));
        // The indicator takes the style's size and is placed by the column's alignment, which for
        // check boxes is centred unless it is set.
        check.rect =
            QStyle::alignedRect(option.direction, m_grid->m_model->alignment(index.column()), size, option.rect);
        check.state &= ~QStyle::State_HasFocus;
        check.state |= state.toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, widget);
        return;
    }
    case CellKind::Image: {
        paintBackground(painter, option, index);
        const QPixmap picture = index.data(Qt::DecorationRole).value<QPixmap>();
        if (picture.isNull())
            return;
        const QSize logical = picture.deviceIndependentSize().toSize();
        // A picture that fits keeps its size; a larger one is scaled down to fit. A 32×32 picture
        // in a 100×24 cell is drawn at 24×24.
        const QSize size = logical.boundedTo(option.rect.size()) == logical
                               ? logical
                               : logical.scaled(option.rect.size(), Qt::KeepAspectRatio);
        const QRect target =
            QStyle::alignedRect(option.direction, m_grid->m_model->alignment(index.column()), size, option.rect);
        painter->drawPixmap(target, picture);
        return;
    }
    case CellKind::Progress: {
        paintBackground(painter, option, index);
        const QVariant value = index.data(DataSetModel::ProgressRole);
        if (!value.isValid())
            return;
        // Drawn by hand: the application's style sheet styles progress bar widgets, not a view's
        // cells, and the sheet style would leave the bar's fill out.
        const QRect frame = option.rect.adjusted(3, 4, -3, -4);
        // The maximum is at least 1, so the division below never divides by zero; values are
        // clamped, so 150 out of 100 fills the bar and negative values leave it empty.
        const int maximum = std::max(column.progressMaximum, 1);
        const int progress = std::clamp(value.toInt(), 0, maximum);
        const QPalette& palette = option.palette;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(palette.color(QPalette::Mid));
        painter->setBrush(palette.color(QPalette::Base));
        painter->drawRoundedRect(QRectF(frame).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        if (progress > 0) {
            QRectF filled = QRectF(frame).adjusted(1.5, 1.5, -1.5, -1.5);
            // The fill width is the inner width times value over maximum: 40 out of 100 fills 40
            // percent.
            filled.setWidth(filled.width() * progress / maximum);
            painter->setPen(Qt::NoPen);
            painter->setBrush(palette.color(QPalette::Highlight));
            painter->drawRoundedRect(filled, 2, 2);
        }
        painter->setPen(palette.color(QPalette::Text));
        painter->drawText(frame, Qt::AlignCenter, index.data(Qt::DisplayRole).toString());
        painter->restore();
        return;
    }
    case CellKind::Button: {
        paintBackground(painter, option, index);
        if (index.data(Qt::DisplayRole).toString().isEmpty())
            return; // a row without the action shows no button
        QStyleOptionButton button;
        button.initFrom(widget);
        button.rect = option.rect.adjusted(2, 2, -2, -2);
        button.text = index.data(Qt::DisplayRole).toString();
        // The button looks sunken only while it is the cell that recorded the press.
        button.state = QStyle::State_Enabled |
                       (m_pressed.isValid() && m_pressed == index ? QStyle::State_Sunken : QStyle::State_Raised);
        style->drawControl(QStyle::CE_PushButton, &button, painter, widget);
        return;
    }
    case CellKind::RichText: {
        paintBackground(painter, option, index);
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const QRect area = item.rect.adjusted(3, 1, -3, -1);
        QTextDocument document;
        document.setDefaultFont(item.font);
        document.setDocumentMargin(0);
        document.setHtml(index.data(Qt::DisplayRole).toString());
        // Without wrapping the width -1 keeps the HTML on one line, which is then clipped at the
        // cell's edge.
        document.setTextWidth(column.wrap ? area.width() : -1);
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette = item.palette;
        // Selected rows draw their text in the highlighted-text colour so it stays readable on the
        // selection.
        context.palette.setColor(
            QPalette::Text,
            item.palette.color(item.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        // The text block is centred vertically and is never taller than the cell.
        const qreal height = std::min<qreal>(document.size().height(), area.height());
        painter->save();
        painter->translate(area.left(), area.top() + (area.height() - height) / 2);
        painter->setClipRect(QRectF(0, 0, area.width(), area.height()));
        document.documentLayout()->draw(painter, context);
        painter->restore();
        return;
    }
    case CellKind::Drawn: {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        DataSet* dataSet = m_grid->dataSet();
        // Without a painter or a data set the cell shows only its background.
        if (!column.painter || !dataSet) {
            paintBackground(painter, option, index);
            return;
        }
        // Saving and restoring the painter means a column's painter can change its state without
        // affecting the cells painted after it.
        painter->save();
        // The painter receives the data set row, not the shown row, so filtering does not change
        // what it reads.
        column.painter(*painter, item, *dataSet, m_grid->dataRow(index.row()));
        painter->restore();
        return;
    }
    }
}

QSize GridDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const GridColumn& column = columnOf(index);
    switch (column.kind) {
    case CellKind::Image: {
        QSize size(0, 0);
        // Room for the largest picture in the column's list, plus padding.
        for (const QPixmap& picture : column.images)
            size = size.expandedTo(picture.deviceIndependentSize().toSize());
        return size + QSize(6, 4);
    }
    case CellKind::CheckBox:
        return QSize(24, 20);
    case CellKind::Button: {
        const QFontMetrics metrics(option.font);
        // The size is measured from the column's fixed button text, not from each row's text.
        return QSize(metrics.horizontalAdvance(column.buttonText) + 24, metrics.height() + 10);
    }
    case CellKind::RichText: {
        QTextDocument document;
        document.setDefaultFont(option.font);
        document.setDocumentMargin(0);
        document.setHtml(index.data(Qt::DisplayRole).toString());
        // Measured without wrapping, so the hint is the text's natural width.
        return document.size().toSize() + QSize(8, 4);
    }
    case CellKind::Drawn:
        return QSize(column.width, option.fontMetrics.height());
    default:
        return QStyledItemDelegate::sizeHint(option, index);
    }
}

bool GridDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                               const QModelIndex& index)
{
    const GridColumn& column = columnOf(index);
    const bool press = event->type() == QEvent::MouseButtonPress;
    const bool release = event->type() == QEvent::MouseButtonRelease;
    // Only mouse presses and releases are handled here; every other event goes to the base class.
    if (!press && !release)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const bool inside = option.rect.contains(mouse->position().toPoint());

    if (column.kind == CellKind::Button) {
        // Rows whose text is empty have no button and take no clicks.
        if (index.data(Qt::DisplayRole).toString().isEmpty())
            return false;
        if (press && inside) {
            m_pressed = index;
            return false; // the press still focuses the row
        }
        // A click counts only when the press and the release are both inside the same cell; any
        // release clears the recorded press.
        const bool clicked = release && inside && m_pressed == index;
        m_pressed = QPersistentModelIndex();
        // The signal carries the data set row, not the shown row.
        if (clicked)
            emit m_grid->buttonClicked(column.objectName, m_grid->dataRow(index.row()));
        return clicked;
    }
    // Only check boxes marked user-checkable, that is editable ones, toggle; the new state is
    // written through the model.
    if (column.kind == CellKind::CheckBox && (index.flags() & Qt::ItemIsUserCheckable)) {
        if (release && inside) {
            const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
            return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        }
        return false;
    }
    // Other kinds leave the event to the view, so selection and double clicks work as usual.
    return false;
}

// --- grid -------------------------------------------------------------------------------------

GridView::GridView(QWidget* parent)
    : QWidget(parent)
    , m_model(new DataSetModel(this))
    , m_filter(new GridFilterModel(this))
{
    // The data flows from the data set model through the filter proxy to the table; every shown
    // row index must be mapped through the proxy.
    m_filter->setSourceModel(m_model);
    m_model->setLocale(locale());

    m_table = new GridTable(this, this);
    // The header is parented to the table, so deleting the table in the destructor deletes the
    // header too.
    m_header = new GridHeader(this, m_table);
    m_table->setHorizontalHeader(m_header);
    m_table->setModel(m_filter);
    m_delegate = new GridDelegate(this);
    m_table->setItemDelegate(m_delegate);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Nothing is edited in place; check boxes change through the delegate's click handling.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->setAlternatingRowColors(true);
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    m_table->verticalHeader()->hide();
    // Fixed rows let the default section size set one height for every row.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setMinimumSectionSize(1);
    m_table->setEnabled(false); // nothing to show until a data set comes
    m_header->setSectionResizeMode(QHeaderView::Interactive);
    m_header->setContextMenuPolicy(Qt::CustomContextMenu);
    m_header->setMinimumSectionSize(kMinimumColumnWidth);
    // Focusing the grid focuses its table.
    setFocusProxy(m_table);

    m_footer = new GridFooter(this, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_table);
    layout->addWidget(m_footer);

    // A change to the table's current row moves the data set cursor.
    connect(m_table->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { onCurrentChanged(current); });
    connect(m_table, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit doubleClicked(dataRow(index.row()));
    });
    connect(m_table, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex index = m_table->indexAt(pos);
        // A right click first makes the clicked row current, so the signal reports that row rather
        // than the old one.
        if (index.isValid())
            m_table->setCurrentIndex(index);
        emit contextMenuRequested(focusedRow(), m_table->viewport()->mapToGlobal(pos));
    });
    connect(m_header, &GridHeader::filterButtonClicked, this,
            [this](int column, const QPoint& globalPos) { showFilterMenu(column, globalPos); });
    connect(m_header, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { showColumnChooser(m_header->mapToGlobal(pos)); });

    // The footer follows the columns and the rows shown.
    auto refreshFooter = [this] { m_footer->update(); };
    connect(m_header, &QHeaderView::sectionResized, m_footer, refreshFooter);
    connect(m_header, &QHeaderView::sectionMoved, m_footer, refreshFooter);
    connect(m_table->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, refreshFooter);
    // After a reset the summaries are stale and the current row is lost, so the row is put back on
    // the data set's cursor.
    connect(m_filter, &QAbstractItemModel::modelReset, this, [this] {
        summariesChanged();
        syncFromCursor();
    });
    connect(m_filter, &QAbstractItemModel::rowsInserted, this, &GridView::summariesChanged);
    connect(m_filter, &QAbstractItemModel::rowsRemoved, this, &GridView::summariesChanged);
    connect(m_filter, &QAbstractItemModel::layoutChanged, this, &GridView::summariesChanged);
    connect(m_filter, &QAbstractItemModel::dataChanged, this, &GridView::summariesChanged);
}

GridView::~GridView()
{
    // The table and its header read the columns while they are hidden and destroyed; they go
    // first, while the columns still exist.
    delete m_table;
}

QTableView* GridView::tableView() const
{
    return m_table;
}

int GridView::columnIndex(const QString& objectName) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].objectName == objectName)
            return i;
    }
    return -1;
}

int GridView::requireColumn(const QString& objectName) const
{
    const int index = columnIndex(objectName);
    // Name-based methods that use this throw on an unknown name; columnIndex instead returns -1.
    if (index < 0)
        throw std::invalid_argument("GridView: no column " + objectName.toStdString());
    return index;
}

void GridView::setColumns(const QVector<GridColumn>& columns)
{
    beginUpdate();
    // Filters and summaries are keyed by column index and would land on the wrong columns, so they
    // are cleared. The model gets the columns before the header is sized, since the header only
    // has as many sections as the model has columns.
    m_filter->clearColumnFilters();
    m_summaryKinds.clear();
    m_columns = columns;
    m_model->setColumns(columns);
    for (int i = 0; i < m_columns.size(); ++i) {
        // Widths below the minimum are raised to it.
        m_header->resizeSection(i, std::max(m_columns[i].width, kMinimumColumnWidth));
        m_header->setSectionHidden(i, !m_columns[i].visible);
    }
    summariesChanged();
    endUpdate();
}

void GridView::setColumnVisible(const QString& objectName, bool visible)
{
    const int column = requireColumn(objectName);
    m_columns[column].visible = visible;
    m_header->setSectionHidden(column, !visible);
    m_footer->update();
}

bool GridView::isColumnVisible(const QString& objectName) const
{
    // Reads the header, so it reflects changes made through the column chooser.
    return !m_header->isSectionHidden(requireColumn(objectName));
}

void GridView::setColumnShown(const QString& objectName, bool shown)
{
    // Unknown names are ignored here instead of throwing.
    if (columnIndex(objectName) < 0)
        return;
    setColumnVisible(objectName, shown);
    // A column hidden this way also leaves the chooser, so the user cannot bring it back.
    setColumnOffered(objectName, shown);
}

void GridView::setColumnOffered(const QString& objectName, bool offered)
{
    m_columns[requireColumn(objectName)].offered = offered;
}

void GridView::setColumnWidth(const QString& objectName, int width)
{
    const int column = requireColumn(objectName);
    m_columns[column].width = width;
    m_header->resizeSection(column, width);
}

int GridView::columnWidth(const QString& objectName) const
{
    // Returns the header's current width, which includes the user's dragging, not the stored
    // width.
    return m_header->sectionSize(requireColumn(objectName));
}

QStringList GridView::visibleColumns() const
{
    QStringList names;
    // Iterating by visual position gives the names in on-screen order after columns have been
    // moved.
    for (int visual = 0; visual < m_header->count(); ++visual) {
        const int logical = m_header->logicalIndex(visual);
        if (!m_header->isSectionHidden(logical))
            names.append(m_columns[logical].objectName);
    }
    return names;
}

QString GridView::focusedColumn() const
{
    const QModelIndex current = m_table->currentIndex();
    return current.isValid() ? m_columns[current.column()].objectName : QString();
}

void GridView::setDataSet(DataSet* dataSet)
{
    if (m_dataSet == dataSet)
        return;
    // Removes every connection from the old data set to this grid.
    if (m_dataSet)
        disconnect(m_dataSet, nullptr, this, nullptr);
    m_dataSet = dataSet;
    if (m_dataSet)
        connect(m_dataSet, &DataSet::cursorMoved, this, &GridView::onCursorMoved);
    m_model->setDataSet(dataSet); // resets the rows, which also puts the focus on the cursor
    m_table->setEnabled(dataSet != nullptr);
}

DataSet* GridView::dataSet() const
{
    return m_dataSet;
}

int GridView::rowCount() const
{
    return m_filter->rowCount();
}

int GridView::dataRow(int shownRow) const
{
    if (shownRow < 0 || shownRow >= m_filter->rowCount())
        return -1;
    // Filtered rows are skipped: with rows 0 and 1 filtered out, shown row 0 is data row 2. Rows
    // out of range give -1.
    return m_filter->mapToSource(m_filter->index(shownRow, 0)).row();
}

int GridView::focusedRow() const
{
    const QModelIndex current = m_table->currentIndex();
    return current.isValid() ? dataRow(current.row()) : -1;
}

void GridView::setFocusedRow(int row)
{
    const QModelIndex current = m_table->currentIndex();
    const int column = current.isValid() ? current.column() : 0;
    // The current column is kept; a row hidden by a filter has no shown index, and the focus stays
    // where it is.
    const QModelIndex index = m_filter->mapFromSource(m_model->index(row, column));
    if (index.isValid())
        m_table->setCurrentIndex(index);
}

void GridView::onCurrentChanged(const QModelIndex& current)
{
    const int row = current.isValid() ? dataRow(current.row()) : -1;
    // The syncing flag stops the cursor's own moved signal from setting the focus back; the signal
    // to listeners is still emitted.
    if (!m_syncing && row >= 0 && m_dataSet && m_dataSet->recNo() != row) {
        m_syncing = true;
        m_dataSet->moveTo(row);
        m_syncing = false;
    }
    emit focusedRowChanged(row);
}

void GridView::onCursorMoved(int row)
{
    // Rows outside the model, and moves that this grid started itself, are ignored.
    if (m_syncing || row < 0 || row >= m_model->rowCount())
        return;
    m_syncing = true;
    setFocusedRow(row);
    m_syncing = false;
}

void GridView::syncFromCursor()
{
    if (m_dataSet)
        onCursorMoved(m_dataSet->recNo());
}

void GridView::setRowHeight(int height)
{
    m_table->verticalHeader()->setDefaultSectionSize(height);
}

int GridView::rowHeight() const
{
    return m_table->verticalHeader()->defaultSectionSize();
}

void GridView::setHeaderHeight(int height)
{
    m_header->setFixedHeight(height);
}

void GridView::setFooterVisible(bool visible)
{
    m_footer->setVisible(visible);
}

void GridView::setFilterButtonsVisible(bool visible)
{
    m_header->setFilterButtonsVisible(visible);
}

void GridView::setIncrementalSearchEnabled(bool enabled)
{
    m_incrementalSearch = enabled;
}

void GridView::setIncrementalSearchInterval(int milliseconds)
{
    m_searchInterval = milliseconds;
}

void GridView::beginUpdate()
{
    // Calls may nest; only the outermost pair switches painting off and back on.
    if (m_updateDepth++ == 0)
        setUpdatesEnabled(false);
}

void GridView::endUpdate()
{
    // An endUpdate without a matching beginUpdate is ignored, so the depth never goes below zero.
    if (m_updateDepth == 0 || --m_updateDepth > 0)
        return;
    setUpdatesEnabled(true);
    update();
}

void GridView::applyWeightWidths(int gridWidth)
{
    QVector<int> columns;
    QVector<int> weights;
    // Only visible columns share the width, taken in visual order.
    for (int visual = 0; visual < m_header->count(); ++visual) {
        const int logical = m_header->logicalIndex(visual);
        if (m_header->isSectionHidden(logical))
            continue;
        columns.append(logical);
        weights.append(m_columns[logical].weight);
    }
    const QVector<int> widths = columnWidthsByWeight(weights, gridWidth);
    beginUpdate();
    for (int i = 0; i < columns.size(); ++i)
        m_header->resizeSection(columns[i], widths[i]);
    endUpdate();
}

void GridView::applyWidthRule(int referenceWidth, int gridWidth)
{
    // Wide layouts share the width by weight; narrower ones fit each column to its contents.
    if (referenceWidth > kWideLayoutWidth)
        applyWeightWidths(gridWidth);
    else
        bestFitAll();
}

void GridView::bestFitAll()
{
    beginUpdate();
    for (int column = 0; column < m_columns.size(); ++column) {
        if (!m_header->isSectionHidden(column))
            m_table->resizeColumnToContents(column);
    }
    endUpdate();
}

// --- type-ahead -------------------------------------------------------------------------------

bool GridView::typeAhead(const QString& text)
{
    // Keys typed within the interval add to the search text; a longer pause starts a new search.
    // With 1000 ms, "i" and then "s" 300 ms later search for "is".
    if (!m_searchClock.isValid() || m_searchClock.elapsed() > m_searchInterval)
        m_searchText.clear();
    m_searchClock.restart();
    m_searchText += text;

    int column = m_table->currentIndex().column();
    // With no current cell the search uses the first visible column; a grid without one finds
    // nothing.
    if (column < 0) {
        const QStringList visible = visibleColumns();
        if (visible.isEmpty())
            return false;
        column = columnIndex(visible.first());
    }
    const QString wanted = searchKey(m_searchText);
    // The first shown row whose key starts with the text wins, scanning from the top; the text is
    // kept even when nothing matches, so the next key extends it.
    for (int row = 0; row < m_filter->rowCount(); ++row) {
        const QModelIndex index = m_filter->index(row, column);
        if (searchKey(index.data(DataSetModel::KeyRole).toString()).startsWith(wanted)) {
            m_table->setCurrentIndex(index);
            m_table->scrollTo(index);
            return true;
        }
    }
    return false;
}

// --- summaries --------------------------------------------------------------------------------

void GridView::setSummary(const QString& objectName, SummaryKind kind)
{
    // A column has one summary; setting it again replaces the old kind.
    m_summaryKinds.insert(requireColumn(objectName), kind);
    summariesChanged();
}

void GridView::summariesChanged()
{
    // Only marks the summaries stale; they are recomputed when the footer next asks for them, so a
    // burst of model changes costs one computation.
    m_summariesDirty = true;
    m_footer->update();
}

void GridView::computeSummaries() const
{
    m_summaryTexts.clear();
    m_summariesDirty = false;
    if (!m_dataSet)
        return;
    const int shown = m_filter->rowCount();
    for (auto it = m_summaryKinds.cbegin(); it != m_summaryKinds.cend(); ++it) {
        const int column = it.key();
        if (it.value() == SummaryKind::Count) {
            // The count is of shown rows, after filtering.
            m_summaryTexts.insert(column, QString::number(shown));
            continue;
        }
        const int field = m_model->fieldIndex(column);
        // A column bound to no field gets no text.
        if (field < 0)
            continue;
        double sum = 0;
        // Every kind other than Count adds up the field's numbers over the shown rows only.
        for (int row = 0; row < shown; ++row)
            sum += m_dataSet->number(dataRow(row), field);
        const DataSet::Field& definition = m_dataSet->fields()[field];
        QString text;
        // The field's display format comes first; otherwise doubles show up to 15 significant
        // digits in the grid's locale, and other types are truncated to whole numbers.
        if (!definition.displayFormat.isEmpty())
            text = formatNumber(sum, definition.displayFormat, m_model->locale());
        else if (definition.type == FieldType::Double)
            text = m_model->locale().toString(sum, 'g', 15);
        else
            text = QString::number(static_cast<qint64>(sum));
        m_summaryTexts.insert(column, text);
    }
}

QString GridView::summaryText(const QString& objectName) const
{
    const int column = requireColumn(objectName);
    if (m_summariesDirty)
        computeSummaries();
    // Columns without a summary give an empty text.
    return m_summaryTexts.value(column);
}

// --- filters ----------------------------------------------------------------------------------

QStringList GridView::filterValues(const QString& objectName) const
{
    const int column = requireColumn(objectName);
    const int field = m_model->fieldIndex(column);
    if (!m_dataSet || field < 0)
        return {};
    QSet<QString> seen;
    QVector<QPair<QVariant, QString>> values;
    // Scans every row of the model, not only the shown ones, so filters on other columns do not
    // shorten this list; each distinct key keeps the value of its first row.
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QString key = m_model->index(row, column).data(DataSetModel::KeyRole).toString();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        values.append({m_dataSet->value(row, field), key});
    }
    // Numeric and date fields sort by value with empty values first, so "10" comes after "9";
    // other fields sort their key texts in locale order.
    if (isNumericField(m_dataSet->fields()[field].type)) {
        std::sort(values.begin(), values.end(), [](const auto& a, const auto& b) {
            if (a.first.isNull() != b.first.isNull())
                return a.first.isNull(); // empty first
            return a.first.toDouble() < b.first.toDouble();
        });
    } else {
        std::sort(values.begin(), values.end(),
                  [](const auto& a, const auto& b) { return QString::localeAwareCompare(a.second, b.second) < 0; });
    }
    QStringList keys;
    keys.reserve(values.size());
    for (const auto& value : values)
        keys.append(value.second);
    return keys;
}

void GridView::setFilter(const QString& objectName, const QString& value)
{
    m_filter->setColumnFilter(requireColumn(objectName), value);
    // Repaints the header so the filter arrow's colour shows the new state.
    m_header->viewport()->update();
}

void GridView::clearFilter(const QString& objectName)
{
    m_filter->clearColumnFilter(requireColumn(objectName));
    m_header->viewport()->update();
}

void GridView::clearFilters()
{
    m_filter->clearColumnFilters();
    m_header->viewport()->update();
}

bool GridView::isFiltered(const QString& objectName) const
{
    return m_filter->hasColumnFilter(requireColumn(objectName));
}

QMenu* GridView::createFilterMenu(const QString& objectName, QWidget* parent)
{
    const int column = requireColumn(objectName);
    auto* menu = new QMenu(parent);
    // The first entry clears the column's filter.
    menu->addAction(kAllValues, this, [this, objectName] { clearFilter(objectName); });
    menu->addSeparator();
    const QStringList values = filterValues(objectName);
    const bool filtered = m_filter->hasColumnFilter(column);
    const QString current = m_filter->columnFilter(column);
    for (int i = 0; i < values.size() && i < kMaxFilterValues; ++i) {
        const QString value = values[i];
        // An empty key gets a visible label, but choosing it filters on the empty text itself.
        QAction* action = menu->addAction(value.isEmpty() ? kEmptyValue : value, this,
                                          [this, objectName, value] { setFilter(objectName, value); });
        action->setCheckable(true);
        // Only the entry equal to the current filter is ticked.
        action->setChecked(filtered && current == value);
    }
    // Values past the limit are left out, and a disabled entry shows that the list was cut short.
    if (values.size() > kMaxFilterValues)
        menu->addAction(QStringLiteral("…"))->setEnabled(false);
    return menu;
}

QMenu* GridView::createColumnChooserMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    // Entries follow the on-screen column order, and columns that are not offered are left out.
    for (int visual = 0; visual < m_header->count(); ++visual) {
        const int logical = m_header->logicalIndex(visual);
        const GridColumn& column = m_columns[logical];
        if (!column.offered)
            continue;
        QAction* action = menu->addAction(column.caption.isEmpty() ? column.objectName : column.caption);
        // The action carries the column's object name so that it can be found by name.
        action->setObjectName(column.objectName);
        action->setCheckable(true);
        action->setChecked(!m_header->isSectionHidden(logical));
        const QString name = column.objectName;
        connect(action, &QAction::toggled, this, [this, name](bool checked) { setColumnVisible(name, checked); });
    }
    return menu;
}

void GridView::showFilterMenu(int column, const QPoint& globalPos)
{
    QMenu* menu = createFilterMenu(m_columns[column].objectName, this);
    // exec blocks until the menu closes, and the chosen action has run by the time the menu is
    // deleted.
    menu->exec(globalPos);
    delete menu;
}

void GridView::showColumnChooser(const QPoint& globalPos)
{
    QMenu* menu = createColumnChooserMenu(this);
    // When no column is offered the menu is empty and is not shown.
    if (!menu->isEmpty())
        menu->exec(globalPos);
    delete menu;
}

void GridView::changeEvent(QEvent* event)
{
    // A locale change reaches the model's formatting and makes the summaries be recomputed with
    // the new number format.
    if (event->type() == QEvent::LocaleChange) {
        m_model->setLocale(locale());
        summariesChanged();
    }
    QWidget::changeEvent(event);
}

} // namespace velmora
