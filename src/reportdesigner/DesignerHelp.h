// The designer's help: the report expressions document, from the "help" folder beside the
// program or, in a build tree, from the project's docs.
#pragma once

#include <QString>

namespace qb::reportdesigner {

// The full path of the help document; empty when it is nowhere to be found.
QString designerHelpFile();

} // namespace qb::reportdesigner
