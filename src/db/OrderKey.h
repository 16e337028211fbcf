// Byte-comparable sort keys for secondary orders: each value is encoded so that memcmp of
// two keys orders them as the index does (nulls first, texts in Spanish alphabetical order
// folded for case and accents with ñ after n, numbers and dates by value).
#pragma once

#include "db/FieldType.h"

#include <QVariant>
#include <string>

namespace qb {

// Appends the key of one value to `key`.
void appendOrderKey(std::string& key, const QVariant& value, TFieldType type, bool descending);

} // namespace qb
