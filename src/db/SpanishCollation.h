// Spanish alphabetical order of texts, a pure function of the text (no locale read per call):
// at the first level letters fold case and accents (Ávila, avila and Avila sort together,
// among the A's), ç folds into c and ü into u, while ñ is a letter of its own between n and o.
// Gives byte-comparable keys for the secondary orders, the comparison of UTF-8 texts the SQL
// connection of a folder uses as its collation, and the LIKE matching that goes with it.
#pragma once

#include <QStringView>
#include <string>

namespace qb {

// Appends the first-level key of `text` to `key`, ended by a 0 byte: memcmp of two keys
// orders the texts as the Spanish alphabet does.
void appendSpanishKey(std::string& key, QStringView text);

// First-level comparison of two UTF-8 texts (<0, 0, >0); the same order as their keys.
int compareSpanishLevel1(const char* a, qsizetype na, const char* b, qsizetype nb);

// The collation of text columns in SQL: first level, then texts equal there by their bytes,
// so that only identical texts compare equal.
int compareSpanish(const char* a, qsizetype na, const char* b, qsizetype nb);

// LIKE with '%' and '_' over UTF-8 texts, letters compared at the first level (case and
// accents ignored, ñ apart from n); `escape` (a code point, 0 for none) makes the next
// pattern character literal.
bool likeSpanish(const char* pattern, qsizetype np, const char* text, qsizetype nt, char32_t escape);

} // namespace qb
