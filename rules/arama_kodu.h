#pragma once

#include <QString>
#include <QVector>

#include <utility>

namespace velmora {

// Letters the stock search folds before upper-casing: Turkish letters and circumflexed vowels to
// their plain upper-case letters. The search index applies the same pairs in SQL.
const QVector<std::pair<QString, QString>>& searchLetterFolds();

// Search form of a text: the folds above, then ASCII letters upper-cased.
QString searchFold(const QString& text);
// A code without blanks, dashes, dots and slashes, so that "0 986-494.123" and "0986494123" meet.
QString compactCode(const QString& foldedCode);
// The form in which two codes are the same code for the search: folded, then compact.
QString codeKey(const QString& code);

} // namespace velmora
