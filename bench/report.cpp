// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

#include "report.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace fvbench {

// Sorts its own copy, so the caller's order is kept; no samples give all zeros.
Summary summarise(std::vector<double> samples)
{
    Summary s;
    if (samples.empty()) {
        return s;
    }
    std::sort(samples.begin(), samples.end());
    const std::size_t n = samples.size();
    // An even count averages the middle two: 1, 2, 4, 9 gives 3.
    s.median = n % 2 == 1 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
    s.min = samples.front();
    s.max = samples.back();
    return s;
}

namespace {

std::string number(double v, int decimals)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

std::string cells(const std::vector<double>& samples, int decimals)
{
    if (samples.empty()) {
        // Three placeholders keep the columns aligned; the closing bar comes from whatever
        // follows.
        return "| - | - | - ";
    }
    const Summary s = summarise(samples);
    return "| " + number(s.median, decimals) + " | " + number(s.min, decimals) + " | " +
           number(s.max, decimals) + " ";
}

} // namespace

void printHeader(std::ostream& out)
{
    out << "| measurement | viewer median | min | max | baseline median | min | max | ratio | target |\n"
        << "|---|---:|---:|---:|---:|---:|---:|---:|---|\n";
}

void printRow(std::ostream& out, const Row& row)
{
    std::string ratio = "-";
    if (row.ratio && !row.viewer.empty() && !row.baseline.empty()) {
        const double b = summarise(row.baseline).median;
        // A zero baseline median leaves the dash instead of dividing by zero.
        if (b != 0) {
            ratio = number(summarise(row.viewer).median / b, 3);
        }
    }
    out << "| " << row.what << " " << cells(row.viewer, row.decimals) << cells(row.baseline, row.decimals)
        << "| " << ratio << " | " << (row.target.empty() ? "-" : row.target) << " |\n";
    out.flush();
}

bool writeDistribution(const std::string& path, std::vector<double> viewer, std::vector<double> baseline)
{
    std::sort(viewer.begin(), viewer.end());
    std::sort(baseline.begin(), baseline.end());
    std::ofstream out(path);
    out << "# quantile viewer baseline\n";
    const std::size_t n = std::min(viewer.size(), baseline.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Five samples give 0, 0.25, 0.5, 0.75, 1; a single one would divide by zero, so it sits
        // at 0.5.
        out << (n == 1 ? 0.5 : static_cast<double>(i) / static_cast<double>(n - 1)) << ' ' << viewer[i] << ' '
            << baseline[i] << '\n';
    }
    return static_cast<bool>(out);
}

} // namespace fvbench
