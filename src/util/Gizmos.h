// Gizmos: the program's library of small text, number and date routines, in one include.
// The routines live in topic files; see each header for the rules.
#pragma once

#include "AppInfo.h"
#include "ApplicationClock.h"
#include "Barcode.h"
#include "CurrencyText.h"
#include "DateText.h"
#include "NumberText.h"
#include "NumberWords.h"
#include "RtfText.h"
#include "TextEdit.h"
#include "TextTokens.h"
