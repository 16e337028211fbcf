// The six chart types, numbered as the chart window's type menu lists them, and the kind of
// the labels a series carries.
#pragma once

namespace qb::charts {

enum class ChartType { Lines = 0, Areas = 1, Points = 2, Bars = 3, Pie = 4, HorizontalBars = 5 };

// Labels of the points: numbers, dates (Julian day), date-times (ms since the epoch, UTC
// clock time as stored), times (ms since midnight), or texts.
enum class LabelKind { None, Number, Date, DateTime, Time, Text };

} // namespace qb::charts
