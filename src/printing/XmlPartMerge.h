// Preparing one XML part of a .docx (document, header, footer, notes) or .odt (content.xml,
// styles.xml) for merging: placeholders are found in a paragraph's text across runs and
// spans, but not across tabs, breaks, symbols or other objects. The value goes where the
// first "<" was; the rest of the placeholder is cut from the runs that follow, their markup
// kept. A changed <w:t> gets xml:space="preserve".
#pragma once

#include "printing/MergePlan.h"
#include "printing/Placeholders.h"

namespace qb {

enum class XmlFlavour { Docx, Odt };

MergePlan prepareXmlPart(const QByteArray& xml, XmlFlavour flavour, const FieldNameIndex& fields);

} // namespace qb
