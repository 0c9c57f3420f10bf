#include "app/PlotNumber.h"

QString formatPlotNumber(double value)
{
    QString text;
    double magnitude = value;
    if (value < 0) {
        text = QStringLiteral("-");
        magnitude = -value;
    }
    if (magnitude < 1)
        return text + QString::number(magnitude, 'g', 2);
    // Significant digits: those before the point plus two; a double holds no more than 17.
    int digits = 3;
    for (double bound = 10; magnitude >= bound && digits < 17; bound *= 10)
        ++digits;
    return text + QString::number(magnitude, 'g', digits);
}
