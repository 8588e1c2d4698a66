/*
  ==============================================================================

    KXRatioReporter: Google Benchmark's console report, followed by ratios of one
    counter between benchmarks of the same run.

    Speed on a shared machine drifts from minute to minute, so a comparison only
    means something between results of one run. The reporter keeps the counters
    of every benchmark it is shown and, when the run ends, prints each ratio that
    was asked for, for each counter, beside the least it should reach.

  ==============================================================================
*/

#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

class KXRatioReporter : public benchmark::ConsoleReporter
{
public:
    /** counters: the user counters to compare (larger is better, e.g. real-time factors).
        Colours only when the report goes to a terminal. */
    explicit KXRatioReporter (std::vector<std::string> counters)
        : ConsoleReporter (isatty (STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular), mCounters (std::move (counters)) {}

    /** Asks for numerator / denominator (full benchmark names, arguments included) after the
        run; target is the least the ratio should reach, 0 for none. */
    void addRatio (std::string numerator, std::string denominator, double target = 0.0)
    {
        mRatios.push_back ({ std::move (numerator), std::move (denominator), target });
    }

    void ReportRuns (const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
        {
            // With repetitions the median stands for them; it is reported after the repetitions.
            if (run.error_occurred || (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median"))
                continue;

            for (const auto& name : mCounters)
            {
                const auto counter = run.counters.find (name);
                if (counter != run.counters.end())
                    mValues[name][run.run_name.str()] = counter->second.value;
            }
        }

        ConsoleReporter::ReportRuns (runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();

        if (mRatios.empty())
            return;

        std::ostream& out = GetOutputStream();

        for (const auto& name : mCounters)
        {
            const auto& values = mValues[name];
            out << "\nRatios of " << name << " in this run:\n";

            for (const auto& ratio : mRatios)
            {
                const auto a = values.find (ratio.numerator);
                const auto b = values.find (ratio.denominator);
                out << "  " << ratio.numerator << " / " << ratio.denominator << ": ";

                if (a == values.end() || b == values.end() || b->second <= 0.0)
                {
                    out << "not measured\n";
                    continue;
                }

                const double value = a->second / b->second;
                char text[96];
                std::snprintf (text, sizeof (text), "%.3f", value);
                out << text;

                if (ratio.target > 0.0)
                {
                    std::snprintf (text, sizeof (text), " (target %.2f: %s)", ratio.target, value >= ratio.target ? "met" : "MISSED");
                    out << text;
                }

                out << "\n";
            }
        }

        out.flush();
    }

private:
    struct Ratio
    {
        std::string numerator, denominator;
        double target;
    };

    std::vector<std::string> mCounters;
    std::vector<Ratio> mRatios;
    std::map<std::string, std::map<std::string, double>> mValues;   ///< counter -> benchmark -> value
};
