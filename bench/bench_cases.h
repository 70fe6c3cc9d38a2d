// What each registered benchmark measures and how cases are named, so that
// the table can put every case beside the limit on the same signal and
// check the speed targets.
#pragma once

#include <string>
#include <vector>

namespace mellix::bench {

enum class CaseKind { Limit, Processing, Threads, Parts };

struct BenchCase {
    std::string name;
    CaseKind kind;
    std::string signal; // material, precision and rate: the limit to compare with
    int threads = 1;
};

// Every registered case, in registration order.
std::vector<BenchCase>& benchCases();

inline const char* rateName(double rate) {
    return rate == 44100.0 ? "44k1" : "96k";
}

// "music/44k1"; the near-silent materials carry the precision they are
// subnormal in ("subnormal-d/44k1").
inline std::string signalName(const std::string& material, bool precisionMatters,
                              bool doublePrecision, double rate) {
    std::string name = material;
    if (precisionMatters)
        name += doublePrecision ? "-d" : "-f";
    return name + "/" + rateName(rate);
}

inline std::string limitName(const std::string& signal) {
    return "limit/" + signal;
}

// "float/s0.5/music/44k1/b512"
inline std::string processingName(const char* path, const char* strength,
                                  const std::string& material, double rate, int block) {
    return std::string(path) + "/s" + strength + "/" + material + "/" + rateName(rate) + "/b" +
           std::to_string(block);
}

inline std::string threadsName(int threads) {
    return "threads/" + std::to_string(threads);
}

} // namespace mellix::bench
