/*
 * Turns a stock code or search text into the key the search compares. codeKey trims the text,
 * applies searchFold (the letter pairs, then ASCII upper-casing) and then compactCode (drops
 * blanks, dashes, dots and slashes). The two steps can also be called on their own.
 */
#include "arama_kodu.h"

namespace velmora {

const QVector<std::pair<QString, QString>>& searchLetterFolds()
{
    // The table is a function-local static, built once on the first call, and every caller gets
    // the same table by reference.
    static const QVector<std::pair<QString, QString>> folds{
        {QStringLiteral("ğ"), QStringLiteral("G")}, {QStringLiteral("Ğ"), QStringLiteral("G")},
        {QStringLiteral("ü"), QStringLiteral("U")}, {QStringLiteral("Ü"), QStringLiteral("U")},
        {QStringLiteral("ş"), QStringLiteral("S")}, {QStringLiteral("Ş"), QStringLiteral("S")},
        {QStringLiteral("ı"), QStringLiteral("I")}, {QStringLiteral("İ"), QStringLiteral("I")},
        {QStringLiteral("ö"), QStringLiteral("O")}, {QStringLiteral("Ö"), QStringLiteral("O")},
        {QStringLiteral("ç"), QStringLiteral("C")}, {QStringLiteral("Ç"), QStringLiteral("C")},
        {QStringLiteral("â"), QStringLiteral("A")}, {QStringLiteral("Â"), QStringLiteral("A")},
        {QStringLiteral("î"), QStringLiteral("I")}, {QStringLiteral("Î"), QStringLiteral("I")},
        {QStringLiteral("û"), QStringLiteral("U")}, {QStringLiteral("Û"), QStringLiteral("U")},
    };
    return folds;
}

QString searchFold(const QString& text)
{
    QString folded = text;
    // The folds must run first because the loop below upper-cases only ASCII, so "ğ" would
    // otherwise stay as it is. For example, "şaft" becomes "Saft", then "SAFT".
    for (const auto& [from, to] : searchLetterFolds())
        folded.replace(from, to);
    for (QChar& c : folded) {
        // Any other non-ASCII character left after the folds keeps its case.
        if (c.unicode() < 128)
            c = c.toUpper();
    }
    return folded;
}

QString compactCode(const QString& foldedCode)
{
    QString compact = foldedCode;
    compact.remove(QLatin1Char(' ')).remove(QLatin1Char('-')).remove(QLatin1Char('.')).remove(QLatin1Char('/'));
    return compact;
}

QString codeKey(const QString& code)
{
    return compactCode(searchFold(code.trimmed()));
}

} // namespace velmora
