#pragma once
// What every benchmark prints for each figure it holds against a goal: a
// line for people, then one tab-separated line for scripts/bench.sh
//   GOAL <tab> name <tab> figure <tab> goal <tab> met|not met
// Figures are at most their goal (times, ratios, CPU shares).

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

inline double Median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

inline double Largest(const std::vector<double> &values)
{
    return values.empty() ? -1 : *std::max_element(values.begin(), values.end());
}

// `format` prints one double with its unit, e.g. "%.3f" or "%.0f ms".
inline bool ReportGoal(const char *name, double figure, double goal, const char *format)
{
    char figureText[64];
    char goalText[64];
    std::snprintf(figureText, sizeof figureText, format, figure);
    std::snprintf(goalText, sizeof goalText, format, goal);
    const bool met = figure >= 0 && figure <= goal;
    std::printf("  -> %s: %s (goal <= %s): %s\n", name, figureText, goalText, met ? "met" : "NOT MET");
    std::printf("GOAL\t%s\t%s\t<= %s\t%s\n", name, figureText, goalText, met ? "met" : "not met");
    std::fflush(stdout);
    return met;
}

// A figure shown beside the goals, with none of its own.
inline void ReportFigure(const char *name, const std::string &figure)
{
    std::printf("GOAL\t%s\t%s\t-\t-\n", name, figure.c_str());
    std::fflush(stdout);
}
