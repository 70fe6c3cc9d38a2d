// Collects the median of every case and prints one table: case, ns per
// frame, times real time at 44.1 kHz stereo and ratio to the limit on the
// same signal; then the speed targets with their measured ratios.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace mellix::bench {

class TableReporter : public benchmark::BenchmarkReporter {
  public:
    bool ReportContext(const Context& context) override;
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;
    // Whether any case failed (the module did not load, say).
    bool failed() const { return errors > 0; }

  private:
    // Median time per frame (aggregate over threads), by case name.
    std::map<std::string, double> nsPerFrame;
    int errors = 0;
    void printTable() const;
    void printTargets() const;
    double find(const std::string& name) const;
};

} // namespace mellix::bench
