/*
 * Builds, as lists of SQL statements for SQLite or PostgreSQL, the ordering part of the schema:
 * brands, stock items, pictures, discounts, baskets, cargo choices and orders, together with a
 * substring search index and a table of compact stock codes. Triggers on stoklar keep both of
 * these in step. foldSql and compactSql wrap a column expression in nested SQL calls, so the
 * database normalises text itself, the same way in every trigger body and fill statement.
 * indexRowSql and codeRowsSql use them to build the rows the triggers insert. orderingSchema
 * splices the search statements in after the stock and picture tables. stockCodeSchema and
 * searchSliceSchema are separate later steps.
 */
#include "schema_ordering.h"

#include "storage.h"

#include "rules/arama_kodu.h"

namespace velmora::server {

namespace {

// Returns SQL, not a value. The expression gets one replace() per pair from searchLetterFolds()
// and is then upper-cased. Because the text is only spliced in, the caller's expression may be a
// column, a concatenation or another call.
QString foldSql(Engine engine, const QString& expression)
{
    QString sql = expression;
    // Each pass wraps the previous result, so the pairs apply in list order. With pairs (x, y)
    // then (y, z), an x in the column first becomes y and then z, because the inner replace() runs
    // first.
    for (const auto& [from, to] : searchLetterFolds())
        sql = QStringLiteral("replace(%1, '%2', '%3')").arg(sql, from, to);
    // On PostgreSQL the text is given the C collation before upper(), so the result does not
    // depend on the database's own collation.
    if (engine == Engine::PostgreSQL)
        return QStringLiteral("upper((%1) COLLATE \"C\")").arg(sql);
    return QStringLiteral("upper(%1)").arg(sql);
}

// Drops spaces, hyphens, dots and slashes, so 'AB-12 3/4' becomes 'AB1234'. Every caller passes an
// expression that foldSql has already produced, so letters are folded and upper-cased before the
// punctuation goes.
QString compactSql(const QString& expression)
{
    return QStringLiteral("replace(replace(replace(replace(%1, ' ', ''), '-', ''), '.', ''), '/', '')").arg(expression);
}

// Lists the code columns of stoklar. Their order fixes the order of the compact codes in METIN and
// KODLAR and of the SELECTs in codeRowsSql. The function-local static is built once, on first
// call, and the same list is returned by reference afterwards.
const QStringList& codeColumns()
{
    static const QStringList columns{
        QStringLiteral("BARKOD"), QStringLiteral("BARKODNO"),  QStringLiteral("OEM1"),
        QStringLiteral("OEM2"),   QStringLiteral("OEM3"),      QStringLiteral("OEM4"),
        QStringLiteral("OEMNO"),  QStringLiteral("FINISHKOD"), QStringLiteral("URETICIKODU"),
    };
    return columns;
}

// The statement that indexes the stock row `new`: every code and name folded, then the codes in
// compact form; KODLAR holds the compact codes between bars for exact matching. The row's key is
// SQLite's rowid of the FTS table, STOKNO of PostgreSQL's plain table.
QString indexRowSql(Engine engine)
{
    QStringList texts;
    QStringList compact;
    // Each code goes in twice: raw into texts, where it is folded with the names in one pass, and
    // on its own, folded and then compacted, into compact.
    for (const QString& column : codeColumns()) {
        texts << QStringLiteral("new.%1").arg(column);
        compact << compactSql(foldSql(engine, QStringLiteral("new.%1").arg(column)));
    }
    for (const char* column : {"ADI", "DIGERADI", "MODEL", "ANAGRUP", "OZELKOD"})
        texts << QStringLiteral("new.%1").arg(QLatin1String(column));
    // The brand's name. COALESCE gives '' when MARKANO is NULL or names no brand, because a NULL
    // anywhere in the || chain would make METIN NULL, which its NOT NULL column refuses.
    texts << QStringLiteral("COALESCE((SELECT ADI FROM markalar WHERE MARKANO = new.MARKANO), '')");
    // METIN is every code and name joined by single spaces and folded as one expression, followed
    // by the compact codes. A code written as 'AB-1' is therefore present both with its hyphen and
    // as 'AB1'.
    const QString metin = foldSql(engine, texts.join(QStringLiteral(" || ' ' || "))) + QStringLiteral(" || ' ' || ") +
                          compact.join(QStringLiteral(" || ' ' || "));
    // Each compact code sits between bars, so a match on '|AB1|' hits a whole code and never a
    // part of a longer one. With only the first two codes set, compacting to AB1 and C2, KODLAR is
    // '|AB1|C2' followed by eight bars, one for each of the seven empty codes and the closing one.
    const QString kodlar =
        QStringLiteral("'|' || ") + compact.join(QStringLiteral(" || '|' || ")) + QStringLiteral(" || '|'");
    // new.STOKNO becomes the index row's key, so the triggers can find and remove it later by
    // old.STOKNO.
    return QStringLiteral("INSERT INTO stok_arama (%1, METIN, KODLAR) VALUES (new.STOKNO, %2, %3);")
        .arg(engine == Engine::PostgreSQL ? QStringLiteral("STOKNO") : QStringLiteral("rowid"), metin, kodlar);
}

// The search index and what keeps it. SQLite: an FTS5 trigram table and three triggers.
// PostgreSQL: a plain table with a pg_trgm GIN index on METIN, kept by one trigger function.
QStringList searchIndexSchema(Engine engine, const QStringList& indexedColumns)
{
    // KODLAR is UNINDEXED, so the trigram tokenizer covers METIN only. The update trigger fires
    // only for a change to one of indexedColumns, and it replaces the row by a delete followed by
    // a fresh insert. A third trigger deletes the index row, since the FTS table has no foreign
    // key to cascade from.
    if (engine == Engine::SQLite) {
        return {
            QStringLiteral("CREATE VIRTUAL TABLE stok_arama USING fts5(METIN, KODLAR UNINDEXED, tokenize = 'trigram')"),
            QStringLiteral("CREATE TRIGGER stoklar_arama_ekle AFTER INSERT ON stoklar BEGIN %1 END")
                .arg(indexRowSql(engine)),
            QStringLiteral("CREATE TRIGGER stoklar_arama_degistir AFTER UPDATE OF %1 ON stoklar BEGIN"
                           " DELETE FROM stok_arama WHERE rowid = old.STOKNO; %2 END")
                .arg(indexedColumns.join(QStringLiteral(", ")), indexRowSql(engine)),
            QStringLiteral("CREATE TRIGGER stoklar_arama_sil AFTER DELETE ON stoklar BEGIN"
                           " DELETE FROM stok_arama WHERE rowid = old.STOKNO; END"),
        };
    }
    // ON DELETE CASCADE removes the index row with the stock row, so the function serves only
    // INSERT and UPDATE. On UPDATE it deletes first, because STOKNO is the primary key and a
    // second insert would collide. An AFTER row trigger's return value is ignored, hence RETURN
    // NULL. These statements have no IF NOT EXISTS and run once, within orderingSchema.
    return {
        QStringLiteral("CREATE TABLE stok_arama ("
                       " STOKNO INTEGER PRIMARY KEY REFERENCES stoklar(STOKNO) ON DELETE CASCADE,"
                       " METIN TEXT NOT NULL,"
                       " KODLAR TEXT NOT NULL)"),
        QStringLiteral("CREATE INDEX stok_arama_metin ON stok_arama USING gin (METIN gin_trgm_ops)"),
        QStringLiteral("CREATE FUNCTION stoklar_arama() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                       " IF TG_OP = 'UPDATE' THEN DELETE FROM stok_arama WHERE STOKNO = old.STOKNO; END IF;"
                       " %1 RETURN NULL; END $$")
            .arg(indexRowSql(engine)),
        QStringLiteral("CREATE TRIGGER stoklar_arama AFTER INSERT OR UPDATE OF %1 ON stoklar"
                       " FOR EACH ROW EXECUTE FUNCTION stoklar_arama()")
            .arg(indexedColumns.join(QStringLiteral(", "))),
    };
}

// The rows of stok_kodlari for the stock rows `row` names (`new` in a trigger, a table alias
// otherwise): each non-empty code in compact form once.
QString codeRowsSql(Engine engine, const QString& row, const QString& from)
{
    // One SELECT per code column, each giving a compact code with the row's STOKNO. `from` is
    // appended as it stands: empty inside a trigger, where `new` is in scope, and a FROM clause
    // when filling from the table.
    QStringList codes;
    for (const QString& column : codeColumns())
        codes << QStringLiteral("SELECT %1 AS KOD, %2.STOKNO AS STOKNO%3")
                     .arg(compactSql(foldSql(engine, QStringLiteral("%1.%2").arg(row, column))), row, from);
    // DISTINCT merges codes of one row that come out equal after folding and compaction, so the
    // (KOD, STOKNO) primary key is not broken. WHERE KOD <> '' drops the empty columns, which
    // default to ''. UNION ALL keeps the duplicates until DISTINCT removes them in one place.
    return QStringLiteral(
               "INSERT INTO stok_kodlari (KOD, STOKNO) SELECT DISTINCT KOD, STOKNO FROM (%1) k WHERE KOD <> ''")
        .arg(codes.join(QStringLiteral(" UNION ALL ")));
}

// For {"A", "B"} this gives " A TEXT NOT NULL DEFAULT '', B TEXT NOT NULL DEFAULT ''". The caller
// puts the commas before and after the result.
QString textColumns(std::initializer_list<const char*> names)
{
    QStringList parts;
    for (const char* name : names)
        parts << QStringLiteral(" %1 TEXT NOT NULL DEFAULT ''").arg(QLatin1String(name));
    return parts.join(QLatin1Char(','));
}

} // namespace

QString searchSliceCondition(const QString& alias)
{
    // .arg fills only %1 and %2, so the '% ' between them stays as SQL's modulo operator. With
    // alias "s" the result is "s.STOKNO % 8 = 0". With an empty alias it is the bare column, as in
    // the index predicate. One function produces both texts so the query's condition and the
    // partial index's predicate stay identical, and PostgreSQL can only use the partial index for
    // a query whose condition implies its predicate.
    return QStringLiteral("%1STOKNO % %2 = 0")
        .arg(alias.isEmpty() ? QString() : alias + QLatin1Char('.'))
        .arg(kSearchSlices);
}

QStringList searchSliceSchema(Engine engine)
{
    // Returns an empty list on SQLite, so the step runs nothing there.
    if (engine == Engine::SQLite)
        return {};
    return {
        QStringLiteral("CREATE INDEX IF NOT EXISTS stok_arama_metin_dilim ON stok_arama USING gin (METIN gin_trgm_ops)"
                       " WHERE ") +
        searchSliceCondition(QString())};
}

// Written to run again over its own result, as over a database that has the table already.
QStringList stockCodeSchema(Engine engine)
{
    // Only changes to these columns re-run the update trigger, because stok_kodlari holds nothing
    // else from the row.
    const QString codes = codeColumns().join(QStringLiteral(", "));
    // Fills the table from every stock row that already exists, before the triggers take over for
    // later changes.
    const QString fill = codeRowsSql(engine, QStringLiteral("s"), QStringLiteral(" FROM stoklar s"));
    // The trigger body uses `new` and needs no FROM. The trailing ';' ends the statement inside
    // BEGIN … END or the plpgsql block.
    const QString add = codeRowsSql(engine, QStringLiteral("new"), QString()) + QLatin1Char(';');
    // WITHOUT ROWID stores the rows in (KOD, STOKNO) key order, KOD first, and the second index
    // serves the deletes by STOKNO. An update deletes all of a row's codes and re-adds them, so a
    // code cleared from a column disappears. On PostgreSQL the cascade takes the place of the
    // delete trigger, and OR REPLACE lets the function and trigger be created again.
    if (engine == Engine::SQLite) {
        return {
            QStringLiteral("CREATE TABLE IF NOT EXISTS stok_kodlari ("
                           " KOD TEXT NOT NULL,"
                           " STOKNO INTEGER NOT NULL,"
                           " PRIMARY KEY (KOD, STOKNO)) WITHOUT ROWID"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS stok_kodlari_stok ON stok_kodlari(STOKNO)"),
            fill,
            QStringLiteral("CREATE TRIGGER IF NOT EXISTS stoklar_kodlar_ekle AFTER INSERT ON stoklar BEGIN %1 END")
                .arg(add),
            QStringLiteral("CREATE TRIGGER IF NOT EXISTS stoklar_kodlar_degistir AFTER UPDATE OF %1 ON stoklar BEGIN"
                           " DELETE FROM stok_kodlari WHERE STOKNO = old.STOKNO; %2 END")
                .arg(codes, add),
            QStringLiteral("CREATE TRIGGER IF NOT EXISTS stoklar_kodlar_sil AFTER DELETE ON stoklar BEGIN"
                           " DELETE FROM stok_kodlari WHERE STOKNO = old.STOKNO; END"),
        };
    }
    // TEXT columns take the C collation on PostgreSQL: the key compares byte by byte, as SQLite's.
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS stok_kodlari ("
                       " KOD TEXT NOT NULL,"
                       " STOKNO INTEGER NOT NULL REFERENCES stoklar(STOKNO) ON DELETE CASCADE,"
                       " PRIMARY KEY (KOD, STOKNO))"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS stok_kodlari_stok ON stok_kodlari(STOKNO)"),
        fill,
        QStringLiteral("CREATE OR REPLACE FUNCTION stoklar_kodlar() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                       " IF TG_OP = 'UPDATE' THEN DELETE FROM stok_kodlari WHERE STOKNO = old.STOKNO; END IF;"
                       " %1 RETURN NULL; END $$")
            .arg(add),
        QStringLiteral("CREATE OR REPLACE TRIGGER stoklar_kodlar AFTER INSERT OR UPDATE OF %1 ON stoklar"
                       " FOR EACH ROW EXECUTE FUNCTION stoklar_kodlar()")
            .arg(codes),
    };
}

// The columns whose change rewrites a row of the search index: the codes, the names, and MARKANO,
// because the brand's name is part of METIN.
QStringList orderingSchema(Engine engine)
{
    QStringList indexedColumns = codeColumns();
    indexedColumns << QStringLiteral("ADI") << QStringLiteral("DIGERADI") << QStringLiteral("MODEL")
                   << QStringLiteral("ANAGRUP") << QStringLiteral("OZELKOD") << QStringLiteral("MARKANO");
    // Statements run in order, so markalar precedes stoklar, which refers to it. The final insert
    // sets a default for stok_arama_siniri, and ON CONFLICT DO NOTHING keeps any value already
    // stored under that key.
    QStringList schema{
        QStringLiteral("CREATE TABLE markalar ("
                       " MARKANO INTEGER PRIMARY KEY,"
                       " ADI TEXT NOT NULL UNIQUE CHECK (ADI <> ''))"),
        // BARKOD is the distributor's own item code; the other codes are the makers' and OEM numbers.
        // LISTEFIYAT is the list price without VAT; KAMPFIYAT a campaign price, 0 without campaign.
        // DURUM: 0 none, 1 in stock, 2 call us, 3 on the way, 4 special order, 5 being supplied,
        // 6 critical.
        QStringLiteral("CREATE TABLE stoklar ("
                       " STOKNO INTEGER PRIMARY KEY,"
                       " BARKOD TEXT NOT NULL UNIQUE CHECK (BARKOD <> ''),"
                       " ADI TEXT NOT NULL,") +
            textColumns({"BARKODNO", "DIGERADI", "OEM1", "OEM2", "OEM3", "OEM4", "OEMNO", "FINISHKOD", "URETICIKODU",
                         "DPKOD", "PKOD", "MODEL", "ANAGRUP", "OZELKOD"}) +
            QStringLiteral(", MARKANO INTEGER REFERENCES markalar(MARKANO),"
                           " BIRIM TEXT NOT NULL DEFAULT 'ADET',"
                           " KOLIADET INTEGER NOT NULL DEFAULT 1 CHECK (KOLIADET >= 1),"
                           " KDV REAL NOT NULL DEFAULT 20 CHECK (KDV >= 0),"
                           " DURUM INTEGER NOT NULL DEFAULT 1 CHECK (DURUM BETWEEN 0 AND 6),"
                           " KALAN REAL NOT NULL DEFAULT 0,"
                           " VERILENSIPARIS REAL NOT NULL DEFAULT 0,"
                           " LISTEFIYAT REAL NOT NULL DEFAULT 0 CHECK (LISTEFIYAT >= 0),"
                           " KAMPFIYAT REAL NOT NULL DEFAULT 0 CHECK (KAMPFIYAT >= 0),"
                           " YENI INTEGER NOT NULL DEFAULT 0 CHECK (YENI IN (0, 1)),"
                           " AKTIF INTEGER NOT NULL DEFAULT 1 CHECK (AKTIF IN (0, 1)),"
                           " EKLENMETARIHI TEXT NOT NULL DEFAULT '')"),
        QStringLiteral("CREATE INDEX stoklar_marka ON stoklar(MARKANO)"),
        // Pictures apart from the rows, so that a search never reads them.
        QStringLiteral("CREATE TABLE stok_resimleri ("
                       " STOKNO INTEGER PRIMARY KEY REFERENCES stoklar(STOKNO) ON DELETE CASCADE,"
                       " RESIM BLOB NOT NULL)"),
        // A customer's discount rates, for one brand or, with MARKANO 0, for every other brand.
        QStringLiteral("CREATE TABLE cari_iskontolari ("
                       " CARINO INTEGER NOT NULL REFERENCES cariler(CARINO) ON DELETE CASCADE,"
                       " MARKANO INTEGER NOT NULL DEFAULT 0,"
                       " IND1 REAL NOT NULL DEFAULT 0 CHECK (IND1 >= 0 AND IND1 < 100),"
                       " IND2 REAL NOT NULL DEFAULT 0 CHECK (IND2 >= 0 AND IND2 < 100),"
                       " IND3 REAL NOT NULL DEFAULT 0 CHECK (IND3 >= 0 AND IND3 < 100),"
                       " IND4 REAL NOT NULL DEFAULT 0 CHECK (IND4 >= 0 AND IND4 < 100),"
                       " PRIMARY KEY (CARINO, MARKANO))"),
        // One basket per customer, one line per item. Prices are the server's own at the time the line
        // was added; line numbers are never reused.
        QStringLiteral("CREATE TABLE sepet ("
                       " SIRANO INTEGER PRIMARY KEY AUTOINCREMENT,"
                       " CARINO INTEGER NOT NULL REFERENCES cariler(CARINO),"
                       " STOKNO INTEGER NOT NULL REFERENCES stoklar(STOKNO),"
                       " BARKOD TEXT NOT NULL,"
                       " STOKADI TEXT NOT NULL,"
                       " MIKTAR REAL NOT NULL CHECK (MIKTAR > 0),"
                       " BIRIMFIYAT REAL NOT NULL,"
                       " IND1 REAL NOT NULL DEFAULT 0, IND2 REAL NOT NULL DEFAULT 0,"
                       " IND3 REAL NOT NULL DEFAULT 0, IND4 REAL NOT NULL DEFAULT 0,"
                       " NETBIRIMFIYAT REAL NOT NULL,"
                       " KDV REAL NOT NULL,"
                       " KAMPANYA INTEGER NOT NULL DEFAULT 0 CHECK (KAMPANYA IN (0, 1)),"
                       " SEC INTEGER NOT NULL DEFAULT 1 CHECK (SEC IN (0, 1)),"
                       " VERENSIRANO INTEGER REFERENCES kullanicilar(SIRANO),"
                       " TARIH TEXT NOT NULL,"
                       " UNIQUE (CARINO, STOKNO))"),
        // Removed basket lines with the description the client sends, who and when.
        QStringLiteral("CREATE TABLE sepet_silinenler ("
                       " SIRANO INTEGER PRIMARY KEY AUTOINCREMENT,"
                       " SEPETSIRANO INTEGER NOT NULL,"
                       " CARINO INTEGER NOT NULL,"
                       " ACIKLAMA TEXT NOT NULL,"
                       " SILENSIRANO INTEGER NOT NULL,"
                       " ZAMAN TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE teslim_sekilleri ("
                       " KOD INTEGER PRIMARY KEY,"
                       " ADI TEXT NOT NULL CHECK (ADI <> ''),"
                       " SIRA INTEGER NOT NULL DEFAULT 0)"),
        QStringLiteral("CREATE TABLE kargo_turleri ("
                       " KOD INTEGER PRIMARY KEY,"
                       " ADI TEXT NOT NULL CHECK (ADI <> ''),"
                       " SIRA INTEGER NOT NULL DEFAULT 0)"),
        QStringLiteral("CREATE TABLE kargo_firmalari ("
                       " SIRANO INTEGER PRIMARY KEY,"
                       " ADI TEXT NOT NULL CHECK (ADI <> ''),"
                       " UYARI TEXT NOT NULL DEFAULT '',"
                       " AKTIF INTEGER NOT NULL DEFAULT 1 CHECK (AKTIF IN (0, 1)))"),
        // Which companies carry which cargo kind.
        QStringLiteral("CREATE TABLE kargo_turu_firmalari ("
                       " KARGOTURU INTEGER NOT NULL REFERENCES kargo_turleri(KOD) ON DELETE CASCADE,"
                       " FIRMA INTEGER NOT NULL REFERENCES kargo_firmalari(SIRANO) ON DELETE CASCADE,"
                       " SIRA INTEGER NOT NULL DEFAULT 0,"
                       " PRIMARY KEY (KARGOTURU, FIRMA))"),
        // DURUM: 0 received, 1 approved, 2 seen, 3 prepared in part, 4 prepared, 5 shipped. TARIH is
        // UTC, ISO 8601 with milliseconds. SATICINO is the account's representative when it was given.
        QStringLiteral("CREATE TABLE siparisler ("
                       " IDNO INTEGER PRIMARY KEY AUTOINCREMENT,"
                       " SIPARISNO TEXT NOT NULL DEFAULT '',"
                       " CARINO INTEGER NOT NULL REFERENCES cariler(CARINO),"
                       " TARIH TEXT NOT NULL,"
                       " DURUM INTEGER NOT NULL DEFAULT 0 CHECK (DURUM BETWEEN 0 AND 5),"
                       " TESLIMID INTEGER REFERENCES teslim_sekilleri(KOD),"
                       " KARGOID INTEGER REFERENCES kargo_turleri(KOD),"
                       " KARGOFIRMAID INTEGER REFERENCES kargo_firmalari(SIRANO),"
                       " ACIKLAMA TEXT NOT NULL DEFAULT '',"
                       " VERENSIRANO INTEGER REFERENCES kullanicilar(SIRANO),"
                       " SATICINO INTEGER REFERENCES saticilar(SATICINO),"
                       " SATICINOTU TEXT NOT NULL DEFAULT '')"),
        QStringLiteral("CREATE INDEX siparisler_cari ON siparisler(CARINO, TARIH)"),
        // Lines keep the basket line they came from (SEPETSIRANO) and what was delivered so far.
        QStringLiteral("CREATE TABLE siparis_satirlari ("
                       " SIRANO INTEGER PRIMARY KEY AUTOINCREMENT,"
                       " IDNO INTEGER NOT NULL REFERENCES siparisler(IDNO) ON DELETE CASCADE,"
                       " SATIRNO INTEGER NOT NULL,"
                       " STOKNO INTEGER NOT NULL REFERENCES stoklar(STOKNO),"
                       " SEPETSIRANO INTEGER NOT NULL DEFAULT 0,"
                       " BARKOD TEXT NOT NULL,"
                       " STOKADI TEXT NOT NULL,"
                       " MIKTAR REAL NOT NULL CHECK (MIKTAR > 0),"
                       " TESLIMMIKTAR REAL NOT NULL DEFAULT 0 CHECK (TESLIMMIKTAR >= 0),"
                       " BIRIMFIYAT REAL NOT NULL,"
                       " IND1 REAL NOT NULL DEFAULT 0, IND2 REAL NOT NULL DEFAULT 0,"
                       " IND3 REAL NOT NULL DEFAULT 0, IND4 REAL NOT NULL DEFAULT 0,"
                       " KDV REAL NOT NULL,"
                       " NETBIRIMFIYAT REAL NOT NULL,"
                       " NETTUTAR REAL NOT NULL,"
                       " VERENSIRANO INTEGER REFERENCES kullanicilar(SIRANO),"
                       " VERILISTARIHI TEXT NOT NULL DEFAULT '')"),
        QStringLiteral("CREATE INDEX siparis_satirlari_siparis ON siparis_satirlari(IDNO, SATIRNO)"),
        QStringLiteral("CREATE INDEX siparis_satirlari_stok ON siparis_satirlari(STOKNO)"),
        QStringLiteral("INSERT INTO ayarlar (ANAHTAR, DEGER) VALUES ('stok_arama_siniri', '2000')"
                       " ON CONFLICT DO NOTHING"),
    };
    // Substring search over codes and names, keyed by STOKNO, after the stock and picture tables.
    const QStringList search = searchIndexSchema(engine, indexedColumns);
    // Inserting at 4, 5, … places the search statements after markalar, stoklar, stoklar_marka and
    // stok_resimleri, in their own order. On SQLite the list then reads stok_resimleri, the FTS
    // table, its three triggers, cari_iskontolari. The triggers need stoklar and markalar to exist
    // when they are created.
    for (qsizetype i = 0; i < search.size(); ++i)
        schema.insert(4 + i, search.at(i));
    return schema;
}

} // namespace velmora::server
