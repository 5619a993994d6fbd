// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// The benchmarks' table: one row per measurement, the viewer's samples beside
// the baseline's, as a Markdown table that the performance notes can take
// unchanged.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace fvbench {

struct Summary {
    double median = 0;
    double min = 0;
    double max = 0;
};

Summary summarise(std::vector<double> samples);

struct Row {
    std::string what;   // the measurement, with its unit
    std::string target; // the viewer's target, or empty
    std::vector<double> viewer;
    std::vector<double> baseline;
    int decimals = 2;
    bool ratio = true; // whether viewer / baseline (of the medians) means anything
};

void printHeader(std::ostream& out);
void printRow(std::ostream& out, const Row& row);

// Samples sorted, one line per quantile: "quantile viewer baseline", for the
// plot's distributions. Both lists must be the same length.
bool writeDistribution(const std::string& path, std::vector<double> viewer, std::vector<double> baseline);

} // namespace fvbench
