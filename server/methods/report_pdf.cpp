/*
 * Renders report 6 or report 7 as an A4 PDF held in memory. renderReport checks the request, then
 * works inside storage.read: it loads the account header, runs the access check for the asking
 * user, picks a title and calls one of three section writers. Each section writer queries
 * cari_hareketler and sends lines and table rows to a ReportPainter. ReportPainter moves to a new
 * page whenever the next item would pass the bottom, and it repeats the brand, page number and
 * title on every page.
 */
#include "report_pdf.h"

#include "method_table.h"
#include "server/db/schema_history.h"
#include "server/db/storage.h"

#include "rules/number_format.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QLocale>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSqlQuery>

#include <optional>

namespace velmora::server {

namespace {

// Money is formatted by this locale, so 1234.5 prints as "1.234,50".
const QLocale turkish(QLocale::Turkish, QLocale::Turkey);

// The sign stays on negative amounts, so callers that want a plain amount pass std::abs.
QString money(double amount)
{
    return turkish.toString(amount, 'f', 2);
}

// The day a movement h falls due, as yyyy-MM-dd text.
QString dueDaySql(Engine engine)
{
    // PostgreSQL adds the integer VADE to TARIH cast to a date. The other engine builds a date()
    // modifier such as '+30 days'. Both give yyyy-MM-dd text, which compares with the ISO day
    // strings bound in the queries.
    if (engine == Engine::PostgreSQL)
        return QStringLiteral("to_char(CAST(h.TARIH AS date) + h.VADE, 'YYYY-MM-DD')");
    return QStringLiteral("date(h.TARIH, '+' || h.VADE || ' days')");
}

// Used only for display; SQL filters use Qt::ISODate text instead.
QString day(const QDate& date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

// Filled by findAccount; representative is an empty string when the account has no matching
// saticilar row.
struct AccountHeader {
    qint32 no = 0;
    QString code;
    QString name;
    QString city;
    QString representative;
};

// The user must be an active kullanicilar row. MUSTERITIPI 1 or 2 counts as a representative.
// Account 0, meaning every account, is allowed only to representatives. A representative sees an
// account only when its SATICINO equals their own; any other user sees only the CARINO of their
// own row. Each refusal is a 403.
void requireReportAccess(QSqlDatabase& db, qint32 user, qint32 account)
{
    QSqlQuery q = Storage::run(
        db, QStringLiteral("SELECT MUSTERITIPI, CARINO, SATICINO FROM kullanicilar WHERE SIRANO = ? AND AKTIF = 1"),
        {user});
    if (!q.next())
        throw CallError(403, QStringLiteral("Forbidden"),
                        QStringLiteral("Rapor için etkin bir kullanıcı gerekir: %1").arg(user));
    const int type = q.value(0).toInt();
    const qint32 ownAccount = q.value(1).toInt();
    const QVariant representative = q.value(2);
    // Releases the result set before the second query runs on the same connection.
    q.finish();
    const bool isRepresentative = type == 1 || type == 2;
    if (account == 0) {
        if (!isRepresentative)
            throw CallError(403, QStringLiteral("Forbidden"),
                            QStringLiteral("Tüm carilerin raporu yalnız satış temsilcilerine açıktır"));
        return;
    }
    // If the representative's SATICINO is NULL, the bound comparison never matches, so no account
    // is visible.
    const bool sees = isRepresentative
                          ? Storage::run(db, QStringLiteral("SELECT 1 FROM cariler WHERE CARINO = ? AND SATICINO = ?"),
                                         {account, representative})
                                .next()
                          : ownAccount == account;
    if (!sees)
        throw CallError(403, QStringLiteral("Forbidden"),
                        QStringLiteral("Bu cariye erişim yetkiniz yok: %1").arg(account));
}

// Returns nothing when no cariler row has this CARINO; the caller turns that into a 400.
std::optional<AccountHeader> findAccount(QSqlDatabase& db, qint32 no)
{
    QSqlQuery q = Storage::run(db,
                               QStringLiteral("SELECT c.CARINO, c.CARIKOD, c.CARIADI, c.SEHIR, COALESCE(s.ADI, '')"
                                              " FROM cariler c LEFT JOIN saticilar s ON s.SATICINO = c.SATICINO"
                                              " WHERE c.CARINO = ?"),
                               {no});
    if (!q.next())
        return std::nullopt;
    return AccountHeader{q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                         q.value(4).toString()};
}

// A table of text cells drawn on pages that follow one another.
class ReportPainter {
public:
    // The writer's resolution and page layout must be set before construction, because the page
    // width and height are read only once, here.
    ReportPainter(QPdfWriter& writer, const QString& title)
        : m_writer(writer)
        , m_title(title)
    {
        m_painter.begin(&m_writer);
        m_width = m_writer.width();
        m_height = m_writer.height();
        startPage();
    }
    // Ending the painter is what finishes the PDF in the writer's device. The painter must
    // therefore be destroyed before the output buffer is read.
    ~ReportPainter() { m_painter.end(); }

    // room() runs before drawing, so a line that would pass the bottom goes to the top of a new
    // page.
    void line(const QString& text, bool bold = false)
    {
        room(m_lineHeight);
        QFont f = bodyFont();
        f.setBold(bold);
        m_painter.setFont(f);
        m_painter.drawText(QRectF(0, m_y, m_width, m_lineHeight), Qt::AlignLeft | Qt::AlignVCenter, text);
        m_y += m_lineHeight;
    }
    // Half a line height (8.5 at the line height of 17), with no page check; the next line or row
    // does the check.
    void gap() { m_y += m_lineHeight / 2; }

    // Column widths are parts of the page width; numbers are right-aligned.
    void columns(const QVector<double>& parts, const QVector<bool>& numeric)
    {
        // The callers' parts each sum to 1.0, for example 0.13+0.2+0.17+0.15+0.15+0.2. These
        // settings stay in force for every later row until columns is called again.
        m_parts = parts;
        m_numeric = numeric;
    }
    // Extra cells beyond the set columns are dropped. Columns with no cell are left blank.
    void row(const QStringList& cells, bool header = false)
    {
        room(m_lineHeight);
        QFont f = bodyFont();
        f.setBold(header);
        m_painter.setFont(f);
        // The header row is shaded and always left-aligned, even over numeric columns.
        if (header)
            m_painter.fillRect(QRectF(0, m_y, m_width, m_lineHeight), QColor(0xe8, 0xe8, 0xe8));
        double x = 0;
        for (int i = 0; i < cells.size() && i < m_parts.size(); ++i) {
            // For example, a part of 0.2 on a width of 700 gives a 140-wide cell. Its text is
            // inset 3 on each side and elided to 134.
            const double w = m_parts[i] * m_width;
            // QVector::value returns false past the end, so columns without a numeric flag align
            // left.
            const Qt::Alignment align = (!header && m_numeric.value(i)) ? Qt::AlignRight : Qt::AlignLeft;
            m_painter.drawText(QRectF(x + 3, m_y, w - 6, m_lineHeight), align | Qt::AlignVCenter,
                               m_painter.fontMetrics().elidedText(cells[i], Qt::ElideRight, int(w - 6)));
            x += w;
        }
        m_y += m_lineHeight;
        // A light rule under each row, after which the pen goes back to black for the next text.
        m_painter.setPen(QColor(0xc0, 0xc0, 0xc0));
        m_painter.drawLine(QPointF(0, m_y), QPointF(m_width, m_y));
        m_painter.setPen(Qt::black);
    }

private:
    QFont bodyFont() const
    {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(11);
        return f;
    }
    // Draws the brand on the left and "Sayfa N" on the right in the same 24-high band, with the
    // title below at 26. Body text then starts at y 54. The constructor calls it for the first
    // page and room() calls it for every later page.
    void startPage()
    {
        ++m_page;
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(16);
        f.setBold(true);
        m_painter.setFont(f);
        m_painter.setPen(QColor(0x8e, 0x12, 0x12));
        m_painter.drawText(QRectF(0, 0, m_width, 24), Qt::AlignLeft | Qt::AlignVCenter,
                           QStringLiteral("VELMORA OTOMOTİV"));
        f.setPixelSize(10);
        f.setBold(false);
        m_painter.setFont(f);
        m_painter.setPen(Qt::black);
        m_painter.drawText(QRectF(0, 0, m_width, 24), Qt::AlignRight | Qt::AlignVCenter,
                           QStringLiteral("Sayfa %1").arg(m_page));
        f.setPixelSize(13);
        f.setBold(true);
        m_painter.setFont(f);
        m_painter.drawText(QRectF(0, 26, m_width, 20), Qt::AlignLeft | Qt::AlignVCenter, m_title);
        m_y = 54;
    }
    void room(double needed)
    {
        // For example, on a height of 1000 with y at 990, a 17-high row does not fit. The row goes
        // to a new page, where y restarts at 54.
        if (m_y + needed <= m_height)
            return;
        m_writer.newPage();
        startPage();
    }

    QPdfWriter& m_writer;
    QPainter m_painter;
    QString m_title;
    double m_width = 0;
    double m_height = 0;
    double m_y = 0;
    double m_lineHeight = 17;
    int m_page = 0;
    QVector<double> m_parts;
    QVector<bool> m_numeric;
};

// Account summary on a day: the balance then, and every movement up to it.
void accountSummary(QSqlDatabase& db, ReportPainter& out, const AccountHeader& account, const QDate& on)
{
    out.line(QStringLiteral("Cari: %1  %2").arg(account.code, account.name), true);
    out.line(QStringLiteral("Şehir: %1    Satıcı: %2").arg(account.city, account.representative));
    out.line(QStringLiteral("Tarih: %1").arg(day(on)));
    out.gap();
    out.columns({0.13, 0.2, 0.17, 0.15, 0.15, 0.2}, {false, false, false, true, true, true});
    out.row({QStringLiteral("Tarih"), QStringLiteral("Tür"), QStringLiteral("Evrak No"), QStringLiteral("Borç"),
             QStringLiteral("Alacak"), QStringLiteral("Bakiye")},
            true);
    // Ordering by TARIH and then IDNO makes the running balance follow the order of the movements
    // on a day.
    QSqlQuery q = Storage::run(db,
                               QStringLiteral("SELECT TARIH, TUR, EVRAKNO, BORC, ALACAK FROM cari_hareketler"
                                              " WHERE CARINO = ? AND TARIH <= ? ORDER BY TARIH, IDNO"),
                               {account.no, on.toString(Qt::ISODate)});
    // Each running total goes through IkiHaneYuvarla after every addition. The Bakiye column then
    // shows debit minus credit so far; for example, 100 then -40 gives 100,00 and then 60,00.
    double debit = 0, credit = 0;
    while (q.next()) {
        debit = IkiHaneYuvarla(debit + q.value(3).toDouble());
        credit = IkiHaneYuvarla(credit + q.value(4).toDouble());
        out.row({day(QDate::fromString(q.value(0).toString(), Qt::ISODate)),
                 movementKindName(static_cast<MovementKind>(q.value(1).toInt())), q.value(2).toString(),
                 money(q.value(3).toDouble()), money(q.value(4).toDouble()), money(IkiHaneYuvarla(debit - credit))});
    }
    out.gap();
    out.line(QStringLiteral("Toplam Borç: %1 TL    Toplam Alacak: %2 TL").arg(money(debit), money(credit)), true);
    // A positive balance prints as Borçlu and a negative one as Alacaklı, in both cases as its
    // absolute value; zero gets no label. For example, -25 prints as "25,00 TL (Alacaklı)".
    const double balance = IkiHaneYuvarla(debit - credit);
    out.line(QStringLiteral("Bakiye: %1 TL %2")
                 .arg(money(std::abs(balance)), balance > 0   ? QStringLiteral("(Borçlu)")
                                                : balance < 0 ? QStringLiteral("(Alacaklı)")
                                                              : QString()),
             true);
}

// Receivables of every account (of one representative) on a day: balance and the part of it
// whose invoices are past their due date, the oldest debts being paid first.
void receivablesByDue(QSqlDatabase& db, ReportPainter& out, const QString& representative, const QDate& on)
{
    // A blank or "." name selects every account through the `? = 1` parameter, which makes the
    // representative filters irrelevant.
    const bool everyone = representative.trimmed().isEmpty() || representative == QLatin1String(".");
    out.line(QStringLiteral("Satıcı: %1    Tarih: %2").arg(everyone ? QStringLiteral("Tümü") : representative, day(on)),
             true);
    out.gap();
    out.columns({0.14, 0.34, 0.16, 0.18, 0.18}, {false, false, false, true, true});
    out.row({QStringLiteral("Cari Kod"), QStringLiteral("Cari Adı"), QStringLiteral("Satıcı"), QStringLiteral("Bakiye"),
             QStringLiteral("Vadesi Geçen")},
            true);
    // This local shadows the day() helper, so day() cannot be called in the rest of this function.
    const QString day = on.toString(Qt::ISODate);
    // The LEFT JOIN keeps accounts without movements, and their sums come out as 0. Column 4
    // totals BORC whose due day is before the report day, and column 5 totals ALACAK up to the
    // report day. The parameters are bound in order: three days, the everyone flag, then the name
    // twice. The name matches either a saticilar ADI or the ADI of a type 1 or 2 user.
    QSqlQuery q =
        Storage::run(db,
                     QStringLiteral("SELECT c.CARIKOD, c.CARIADI, COALESCE(s.ADI, ''),"
                                    " COALESCE(SUM(CASE WHEN h.TARIH <= ? THEN h.BORC - h.ALACAK END), 0),"
                                    " COALESCE(SUM(CASE WHEN %1 < ? THEN h.BORC END), 0),"
                                    " COALESCE(SUM(CASE WHEN h.TARIH <= ? THEN h.ALACAK END), 0)"
                                    " FROM cariler c LEFT JOIN saticilar s ON s.SATICINO = c.SATICINO"
                                    " LEFT JOIN cari_hareketler h ON h.CARINO = c.CARINO"
                                    " WHERE ? = 1 OR s.ADI = ? OR s.SATICINO IN"
                                    "  (SELECT SATICINO FROM kullanicilar WHERE ADI = ? AND MUSTERITIPI IN (1, 2))"
                                    " GROUP BY c.CARINO, c.CARIKOD, c.CARIADI, s.ADI ORDER BY c.CARIKOD")
                         .arg(dueDaySql(engineOf(db))),
                     {day, day, day, everyone ? 1 : 0, representative, representative});
    double total = 0, overdueTotal = 0;
    while (q.next()) {
        const double balance = IkiHaneYuvarla(q.value(3).toDouble());
        // All credits are set against the overdue debits, as if they paid the oldest debts first.
        // For example, 500 overdue minus 300 paid gives 200; a result below zero becomes 0.
        const double overdue = std::max(0.0, IkiHaneYuvarla(q.value(4).toDouble() - q.value(5).toDouble()));
        total = IkiHaneYuvarla(total + balance);
        overdueTotal = IkiHaneYuvarla(overdueTotal + overdue);
        // The shown overdue amount is capped at the positive balance. For example, with a balance
        // of 150 and 200 overdue, the cell shows 150,00.
        out.row({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), money(balance),
                 money(std::min(overdue, std::max(balance, 0.0)))});
    }
    out.gap();
    out.line(QStringLiteral("Toplam Bakiye: %1 TL").arg(money(total)), true);
}

// Purchases and sales of one account over a period, with the representative of each document.
void purchasesAndSales(QSqlDatabase& db, ReportPainter& out, const AccountHeader& account,
                       const QString& representative, const QDate& from, const QDate& to)
{
    out.line(QStringLiteral("Cari: %1  %2").arg(account.code, account.name), true);
    // The requested name wins; otherwise the account's own representative is shown.
    out.line(QStringLiteral("Satıcı: %1").arg(representative.isEmpty() ? account.representative : representative));
    out.line(QStringLiteral("Dönem: %1 - %2").arg(day(from), day(to)));
    out.gap();
    out.columns({0.12, 0.2, 0.15, 0.2, 0.16, 0.17}, {false, false, false, false, true, true});
    out.row({QStringLiteral("Tarih"), QStringLiteral("Tür"), QStringLiteral("Evrak No"), QStringLiteral("Satıcı"),
             QStringLiteral("Satış"), QStringLiteral("Alış / Ödeme")},
            true);
    // BETWEEN includes both ends of the period.
    QSqlQuery q = Storage::run(db,
                               QStringLiteral("SELECT TARIH, TUR, EVRAKNO, SATICIADI, BORC, ALACAK FROM cari_hareketler"
                                              " WHERE CARINO = ? AND TARIH BETWEEN ? AND ? ORDER BY TARIH, IDNO"),
                               {account.no, from.toString(Qt::ISODate), to.toString(Qt::ISODate)});
    double sales = 0, returns = 0, collected = 0, paid = 0;
    while (q.next()) {
        const auto kind = static_cast<MovementKind>(q.value(1).toInt());
        const double debit = q.value(4).toDouble();
        const double credit = q.value(5).toDouble();
        // Only these four kinds add to the totals. Sales and Tediye count BORC, while returns and
        // Tahsilat count ALACAK; every other kind is only listed.
        if (kind == MovementKind::SatisFaturasi)
            sales = IkiHaneYuvarla(sales + debit);
        else if (kind == MovementKind::IadeFaturasi)
            returns = IkiHaneYuvarla(returns + credit);
        else if (kind == MovementKind::Tahsilat)
            collected = IkiHaneYuvarla(collected + credit);
        else if (kind == MovementKind::Tediye)
            paid = IkiHaneYuvarla(paid + debit);
        out.row({day(QDate::fromString(q.value(0).toString(), Qt::ISODate)), movementKindName(kind),
                 q.value(2).toString(), q.value(3).toString(), money(debit), money(credit)});
    }
    out.gap();
    out.line(QStringLiteral("Satış: %1 TL    İade: %2 TL").arg(money(sales), money(returns)), true);
    out.line(QStringLiteral("Tahsilat: %1 TL    Tediye: %2 TL").arg(money(collected), money(paid)), true);
    out.line(QStringLiteral("Net Satış: %1 TL").arg(money(IkiHaneYuvarla(sales - returns))), true);
}

} // namespace

// Report 6 uses only r.from. With an account it becomes the account summary; with account 0 it
// becomes the receivables list. Report 7 uses the whole period.
QByteArray renderReport(Storage& storage, const ReportRequest& r)
{
    if (r.number != 6 && r.number != 7)
        throw CallError::badRequest(QStringLiteral("Bilinmeyen rapor: %1").arg(r.number));
    if (!r.from.isValid() || !r.to.isValid() || r.to < r.from)
        throw CallError::badRequest(QStringLiteral("Rapor tarihleri geçersiz: bitiş başlangıçtan önce olamaz"));
    if (r.number == 7 && r.account <= 0)
        throw CallError::badRequest(QStringLiteral("Cari Alış Satış Tablosu bir cari için alınır"));

    // The account lookup runs before the access check, so an unknown account gives 400 rather than
    // 403.
    return storage.read([&](QSqlDatabase& db) {
        std::optional<AccountHeader> account;
        if (r.account > 0) {
            account = findAccount(db, r.account);
            if (!account)
                throw CallError::badRequest(QStringLiteral("Cari bulunamadı: %1").arg(r.account));
        }
        requireReportAccess(db, r.user, r.account);
        QString title;
        if (r.number == 7)
            title = QStringLiteral("Cari Alış Satış Tablosu (Satıcılı) %1 - %2").arg(day(r.from), day(r.to));
        else if (account)
            title = QStringLiteral("Cari Özeti %1").arg(day(r.from));
        else
            title = QStringLiteral("Cari Toplu Alacak Vadeleri %1").arg(day(r.from));

        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        {
            QPdfWriter writer(&buffer);
            writer.setTitle(title);
            writer.setCreator(QStringLiteral("velmora-server"));
            // Resolution 96 must be set before ReportPainter reads the page size, and the font
            // pixel sizes are in these units.
            writer.setResolution(96);
            writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                             QPageLayout::Millimeter));
            // Declared after the writer, so it is destroyed first and ends painting while the
            // writer still exists.
            ReportPainter out(writer, title);
            if (r.number == 7)
                purchasesAndSales(db, out, *account, r.representative, r.from, r.to);
            else if (account)
                accountSummary(db, out, *account, r.from);
            else
                receivablesByDue(db, out, r.representative, r.from);
        }
        return buffer.data();
    });
}

} // namespace velmora::server
