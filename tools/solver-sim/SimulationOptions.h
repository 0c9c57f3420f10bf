#pragma once

#include <optional>
#include <string>
#include <vector>

// Command line of solver-sim: --scenario stand|walk|turn --frames N.
struct SimulationOptions
{
    std::string scenario = "walk";
    int frames = 2000;

    // The options, or nothing with `error` set when the line is wrong.
    static std::optional<SimulationOptions> parse(const std::vector<std::string> &args, std::string &error);
};
