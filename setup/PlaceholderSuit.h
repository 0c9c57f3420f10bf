#pragma once

#include <QString>

#include <cstdint>

class QWidget;

// Suit number 0 belongs to the placeholder actor that the device list shows until a suit is
// reported. The USB library makes no suit of that number and sends no node command to it, so the
// device list, the calibration page and the node calibration notice refuse it alike, each saying
// why in these words.
namespace placeholdersuit {

constexpr uint32_t number = 0;

constexpr bool is(uint32_t suitNumber)
{
    return suitNumber == number;
}

// Why suit number 0 is refused.
QString reason();

// When `suitNumber` is the placeholder's: tells `what` was refused and why through the prompter
// and returns true. Otherwise returns false and shows nothing.
bool refuse(QWidget *parent, uint32_t suitNumber, const QString &what);

} // namespace placeholdersuit
