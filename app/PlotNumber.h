#pragma once

#include <QString>

// A value for the plot dock's detail fields: two decimals at most (two significant digits
// below 1), trailing zeros dropped, "-" before a negative value.
QString formatPlotNumber(double value);
