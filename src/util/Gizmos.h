// Gizmos: the program's library of small text, number and date routines, in one include.
// The routines live in topic files; see each header for the rules.
#pragma once

#include "util/AppInfo.h"
#include "util/ApplicationClock.h"
#include "util/Barcode.h"
#include "util/CurrencyText.h"
#include "util/DateText.h"
#include "util/NumberText.h"
#include "util/NumberWords.h"
#include "util/RtfText.h"
#include "util/TextEdit.h"
#include "util/TextTokens.h"
