// DBGizmos: the routines through which the program runs SQL text and turns records into
// text, in one include. The SQL dialect profile and literals, the statement runners and the
// data set text converters live in topic files; see each header for the rules.
#pragma once

#include "dataops/DataSetText.h"
#include "dataops/SqlDialect.h"
#include "dataops/SqlRunners.h"
