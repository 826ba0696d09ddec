/*
 * Seeds demo history for six fixed account codes. Each code found in cariler gets customer terms,
 * an optional carried-over balance, four invoices each followed by a collection, and one return
 * invoice, all written through a HistoryStore over the given Storage. After the accounts it adds
 * four announcements, three downloadable files (one PDF drawn here, two UTF-8 text files), a
 * banner image, and order-desk and seller notes on whatever orders exist at that moment. Dates
 * count from the current date, so each run places the history in the year it runs. Codes that are
 * not in the database are skipped without error.
 */
#include "demo_history.h"

#include "banner_gif.h"
#include "server/db/schema_history.h"
#include "server/db/storage.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSqlQuery>

namespace velmora::server {

namespace {

// A one-page price list, as the distributor would publish it.
QByteArray priceListPdf()
{
    // The PDF goes into an in-memory buffer, and its bytes are read only after the painter has
    // ended.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setTitle(QStringLiteral("Velmora Otomotiv Fiyat Listesi"));
    // At 96 dots per inch the font pixel sizes and drawing coordinates below share one unit, on A4
    // with 15 mm margins on each side.
    writer.setResolution(96);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                     QPageLayout::Millimeter));
    QPainter p(&writer);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(18);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QPointF(0, 24), QStringLiteral("VELMORA OTOMOTİV - FİYAT LİSTESİ"));
    f.setPixelSize(12);
    f.setBold(false);
    p.setFont(f);
    const QStringList rows{
        QStringLiteral("Fren Balatası Ön Takım            1.250,00 TL"),
        QStringLiteral("Fren Diski Ön (çift)                 2.180,00 TL"),
        QStringLiteral("Yağ Filtresi                               185,00 TL"),
        QStringLiteral("Hava Filtresi                              240,00 TL"),
        QStringLiteral("Amortisör Ön Sağ                    1.640,00 TL"),
        QStringLiteral("Fiyatlara KDV dahil değildir."),
    };
    // The title baseline sits at 24. The rows start at 60 and step by 20, so the sixth row, the
    // tax note, lands at 160, well inside one page.
    qreal y = 60;
    for (const QString& row : rows) {
        p.drawText(QPointF(0, y), row);
        y += 20;
    }
    // Ending the painter completes the PDF in the buffer; reading buffer.data() before this would
    // give an unfinished document.
    p.end();
    return buffer.data();
}

QByteArray textFile(const QString& text)
{
    return text.toUtf8();
}

qint32 accountByCode(Storage& storage, const QString& code)
{
    // Returns 0 when no account carries the code; fillHistoryDemoData takes 0 as not present and
    // skips that demo account.
    return storage.read([&](QSqlDatabase& db) {
        QSqlQuery q = Storage::run(db, QStringLiteral("SELECT CARINO FROM cariler WHERE CARIKOD = ?"), {code});
        return q.next() ? q.value(0).toInt() : 0;
    });
}

InvoiceLine item(const char* oem, const char* name, const char* make, const char* model, double quantity, double price,
                 double discount1, double discount2 = 0)
{
    InvoiceLine l;
    l.oemNo = QString::fromUtf8(oem);
    l.name = QString::fromUtf8(name);
    l.make = QString::fromUtf8(make);
    l.model = QString::fromUtf8(model);
    l.mainGroup = QStringLiteral("FREN SİSTEMİ");
    l.quantity = quantity;
    l.unitPrice = price;
    l.discount1 = discount1;
    l.discount2 = discount2;
    return l;
}

void fillAccount(HistoryStore& h, qint32 account, const QString& representative, int series, double opening)
{
    // All history of an account falls after the 2nd of January of the current year; a zero opening
    // balance adds no carried-over row.
    const QDate start(QDate::currentDate().year(), 1, 2);
    if (opening != 0)
        h.addOpeningBalance(account, start, opening);
    for (int i = 0; i < 4; ++i) {
        Invoice inv;
        inv.account = account;
        // Invoice i falls 9 + 21·i days after the start, so at days 9, 30, 51 and 72, with terms
        // of 30, 45, 60 and 30 days.
        inv.date = start.addDays(9 + i * 21);
        // Time and document number depend on the series. For series 3 and i = 1 the time is
        // "11:18" and the number "SF3002407" (2400 + 7, padded to six digits).
        inv.time = QStringLiteral("1%1:%2").arg(i).arg(15 + series, 2, 10, QLatin1Char('0'));
        inv.documentNo = QStringLiteral("SF%1%2").arg(series).arg(2400 + i * 7, 6, 10, QLatin1Char('0'));
        inv.termDays = 30 + 15 * (i % 3);
        inv.representative = representative;
        // Quantities grow with i: the disc line has 2 + i pieces, the pad line alternates 1 and 2,
        // and the filter line stays at 6.
        inv.lines << item("1K0 615 301 AA", "Fren Diski Ön Havalı", "Kartal", "Golf V", 2 + i, 1090, 20, 5)
                  << item("7701 208 265", "Fren Balatası Ön Takım", "Kartal", "Clio IV", 1 + i % 2, 1250, 20)
                  << item("55 238 221", "Yağ Filtresi", "Atlas", "Egea 1.3", 6, 185, 10);
        // Odd invoices (the second and fourth) carry a shipping service line of one unit at 120
        // without discounts.
        if (i % 2 == 1) {
            InvoiceLine shipping;
            shipping.name = QStringLiteral("Kargo Bedeli");
            shipping.unit = QStringLiteral("HİZMET");
            shipping.quantity = 1;
            shipping.unitPrice = 120;
            inv.lines << shipping;
        }
        h.addInvoice(inv);
        Collection c;
        c.account = account;
        // Each invoice is paid 12 days later by a transfer that grows by 750 per invoice: 2500 for
        // the first, 4750 for the fourth. Its reference is EFT- followed by 731200 + 10·series +
        // i.
        c.date = inv.date.addDays(12);
        c.time = QStringLiteral("11:30");
        c.documentNo = QStringLiteral("TH%1%2").arg(series).arg(900 + i, 5, 10, QLatin1Char('0'));
        c.note = QStringLiteral("Fatura %1 ödemesi").arg(inv.documentNo);
        c.entries << CollectionEntry{QStringLiteral("Havale/EFT"), c.date, 2500.0 + 750 * i, QString(),
                                     QStringLiteral("EFT-%1").arg(731200 + series * 10 + i)};
        // Even invoices (the first and third) also get a cheque of 3000 due 60 days after the
        // collection date.
        if (i % 2 == 0)
            c.entries << CollectionEntry{QStringLiteral("Çek"), c.date.addDays(60), 3000,
                                         QStringLiteral("Ziraat Bankası"),
                                         QStringLiteral("ÇEK-%1").arg(448100 + series * 10 + i)};
        h.addCollection(c);
    }
    // The return invoice takes back two of the oil filters on day 70; its number carries the
    // series, so each account's return number differs.
    Invoice back;
    back.account = account;
    back.returns = true;
    back.date = start.addDays(70);
    back.documentNo = QStringLiteral("IF%1000031").arg(series);
    back.representative = representative;
    back.note = QStringLiteral("Hatalı sevk iadesi");
    back.lines << item("55 238 221", "Yağ Filtresi", "Atlas", "Egea 1.3", 2, 185, 10);
    h.addInvoice(back);
}

} // namespace

void fillHistoryDemoData(Storage& storage)
{
    HistoryStore h(storage);
    // One demo account: its code in cariler, the representative name put on its documents, and a
    // series that keeps document numbers and references apart between accounts. It also holds an
    // opening balance (0 for none, negative allowed), a discount and a term in days.
    struct Demo {
        const char* code;
        const char* representative;
        int series;
        double opening;
        double discount;
        int term;
    };
    const Demo accounts[] = {
        {"120.01.001", "Murat Aksoy", 1, 4820.40, 15, 60},    {"120.02.014", "Selin Karaca", 2, -650, 10, 45},
        {"120.03.007", "Murat Aksoy", 3, 12940.75, 12.5, 90}, {"120.04.021", "Selin Karaca", 4, 0, 8, 30},
        {"120.05.032", "Murat Aksoy", 5, 2310, 10, 60},       {"120.06.011", "Murat Aksoy", 6, -480, 7.5, 30},
    };
    for (const Demo& d : accounts) {
        // Accounts missing from the database are skipped, so only demo accounts already present
        // receive history.
        const qint32 account = accountByCode(storage, QLatin1String(d.code));
        if (account == 0)
            continue;
        CustomerTerms terms;
        terms.account = account;
        terms.discount = d.discount;
        terms.termDays = d.term;
        // The term check runs 15 days past the term, e.g. 60 → 75. The second code splits accounts
        // by series: odd series (1, 3, 5) get "ANADOLU", even ones "BATI".
        terms.termCheckDays = d.term + 15;
        terms.termCheckMonths = 1;
        terms.codes[0] = QStringLiteral("BAYİ");
        terms.codes[1] = d.series % 2 ? QStringLiteral("ANADOLU") : QStringLiteral("BATI");
        h.setTerms(terms);
        fillAccount(h, account, QString::fromUtf8(d.representative), d.series, d.opening);
    }

    // Announcement dates are relative to today: 20, 7 and 2 days back, plus one 400 days back, the
    // only one added with false as its last argument.
    const QDate today = QDate::currentDate();
    h.addAnnouncement(today.addDays(-20), QStringLiteral("Yeni depo"),
                      QStringLiteral("<p><b>Yeni depomuz açıldı.</b> İkitelli'deki yeni depomuzdan sevkiyatlar "
                                     "<span style=\"color:#8e1212\">1 Mart</span> itibarıyla başlıyor.</p>"));
    h.addAnnouncement(today.addDays(-7), QStringLiteral("Fren kampanyası"),
                      QStringLiteral("<p>Fren balatası ve disklerinde <b>%20'ye varan</b> indirim! Kampanyalı "
                                     "ürünleri <i>Kampanyalı Stoklar</i> sekmesinde bulabilirsiniz.</p>"
                                     "<ul><li>Geçerlilik: ay sonuna kadar</li><li>Stoklarla sınırlıdır</li></ul>"));
    h.addAnnouncement(today.addDays(-2), QStringLiteral("Bayram mesaisi"),
                      QStringLiteral("<p>Bayram arifesinde depomuz <b>13:00</b>'e kadar açıktır; bu saatten "
                                     "sonraki siparişler bayram sonrası ilk iş günü sevk edilir.</p>"));
    h.addAnnouncement(today.addDays(-400), QStringLiteral("Eski duyuru"), QStringLiteral("<p>Yayından kalktı.</p>"),
                      false);

    h.addFile(QStringLiteral("Güncel Fiyat Listesi"), QStringLiteral("Velmora Fiyat Listesi.pdf"), priceListPdf());
    h.addFile(QStringLiteral("İade ve Garanti Koşulları"), QStringLiteral("İade Koşulları.txt"),
              textFile(QStringLiteral("İade ve garanti koşulları\r\n\r\n1. Ürünler teslimden itibaren 14 gün "
                                      "içinde faturasıyla iade edilebilir.\r\n2. Montajı yapılmış ürünler iade "
                                      "alınmaz.\r\n3. Garanti başvuruları satış temsilcinize yapılır.\r\n")));
    h.addFile(QStringLiteral("Kargo Anlaşması Bilgilendirmesi"), QStringLiteral("kargo-bilgi.txt"),
              textFile(QStringLiteral("Anlaşmalı kargo ile gönderimlerde 5.000 TL üzeri siparişlerde kargo "
                                      "ücretsizdir.\r\n")));
    h.storeBanner(drawBannerGif());

    // Notes of the order desk on the demo orders, where there are any.
    const QVector<qint32> orders = storage.read([](QSqlDatabase& db) {
        QVector<qint32> list;
        // Orders are read in IDNO order, so the same data always gets the same notes at the same
        // positions.
        QSqlQuery q = Storage::run(db, QStringLiteral("SELECT IDNO FROM siparisler ORDER BY IDNO"));
        while (q.next())
            list << q.value(0).toInt();
        return list;
    });
    // The empty third note means the third order of each cycle of four gets no order-desk note.
    const QStringList notes{QStringLiteral("Depoya iletildi, öğleden sonra hazırlanacak."),
                            QStringLiteral("Eksik kalem tedarikçiden bekleniyor."), QString(),
                            QStringLiteral("Kargoya teslim edildi.")};
    // Notes cycle by position: index 0 gets the first note, 1 the second, 2 none, 3 the fourth,
    // and 4 the first again. A seller note goes to positions 1, 4, 7 and so on, so index 5 gets
    // the second note and no seller note. When no orders exist yet, nothing is written.
    for (int i = 0; i < orders.size(); ++i) {
        if (!notes[i % notes.size()].isEmpty())
            h.setOrderNote(orders[i], notes[i % notes.size()]);
        if (i % 3 == 1)
            h.setSellerNote(orders[i], QStringLiteral("Teslimat sırasında irsaliye imzalatılmalıdır."));
    }
}

} // namespace velmora::server
