/*
 * Reads the command line as pairs of key and value and builds the options from their defaults. The
 * first bad item ends the parse with a message in `error`; a repeated option replaces the earlier
 * one.
 */
#include "SimulationOptions.h"

#include <cerrno>
#include <cstdlib>

namespace {
constexpr int kMaxFrames = 10000000;

bool parseFrames(const std::string &text, int &frames)
{
    // Digits only, checked first: strtol alone would take leading spaces and a sign, and would
    // read "12x" as 12.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // strtol reports overflow through errno and never clears it, so an old error would otherwise
    // reject a good number.
    errno = 0;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (errno != 0 || value < 1 || value > kMaxFrames)
        return false;
    frames = static_cast<int>(value);
    return true;
}
} // namespace

std::optional<SimulationOptions> SimulationOptions::parse(const std::vector<std::string> &args, std::string &error)
{
    SimulationOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &key = args[i];
        if (key != "--scenario" && key != "--frames") {
            error = "unknown option " + key;
            return std::nullopt;
        }
        if (i + 1 >= args.size()) {
            error = key + " needs a value";
            return std::nullopt;
        }
        // Steps over the value, so the loop's own ++i lands on the next key.
        const std::string &value = args[++i];
        if (key == "--scenario") {
            if (value != "stand" && value != "walk" && value != "turn") {
                error = "scenario must be stand, walk or turn";
                return std::nullopt;
            }
            options.scenario = value;
        } else if (!parseFrames(value, options.frames)) {
            error = "frames must be a whole number from 1 to 10000000";
            return std::nullopt;
        }
    }
    return options;
}
