// The denormal guard's noise source: a counter stepped once per channel and
// frame, hashed by squares and remainders in wrapping signed 32-bit
// arithmetic into a value of 0 to 16 units of 1e-16.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace mellix::dsp {

inline constexpr std::int32_t kCounterPeriod = 1700021;
inline constexpr std::int32_t kLeftCounterStart = 0;
inline constexpr std::int32_t kRightCounterStart = 850010;

// Two's-complement product keeping the low 32 bits, without signed overflow.
constexpr std::int32_t wrappingSquare(std::int32_t r) {
    const auto u = static_cast<std::uint32_t>(r);
    return static_cast<std::int32_t>(u * u);
}

// The counter's next value: 1 to kCounterPeriod, then back to 1.
constexpr std::int32_t nextCount(std::int32_t c) {
    return (c % kCounterPeriod) + 1;
}

// The counter's value after `steps` steps (steps >= 0), in O(1).
constexpr std::int32_t advanceCount(std::int32_t c, std::int32_t steps) {
    if (steps <= 0)
        return c;
    const std::int64_t base = c % kCounterPeriod;
    return static_cast<std::int32_t>((base + steps - 1) % kCounterPeriod) + 1;
}

// The hash's first remainder, of the wrapped square: it lies within
// (-kFirstModulus, kFirstModulus), since remainders keep the dividend's sign.
inline constexpr std::int32_t kFirstModulus = 170003;
constexpr std::int32_t firstRemainder(std::int32_t c) {
    return wrappingSquare(c) % kFirstModulus;
}

// The rest of the hash, from the first remainder to the index 0 to 16.
constexpr std::int32_t indexFromFirstRemainder(std::int32_t r) {
    r = wrappingSquare(r) % 17011;
    r = (r * r) % 1709; // from here every square stays below 2^31
    r = (r * r) % 173;
    r = (r * r) % 17;
    return r;
}

// The noise for counter value c (the value just stored by a step).
constexpr std::int32_t noiseIndex(std::int32_t c) {
    return indexFromFirstRemainder(firstRemainder(c));
}

inline double noiseForIndex(std::int32_t index) {
    // Two multiplications: for index 1 this gives 1.0000000000000001e-16.
    return (static_cast<double>(index) * 1e-8) * 1e-8;
}

inline double noiseForCount(std::int32_t c) {
    return noiseForIndex(noiseIndex(c));
}

// One step of a counter, as a single instance sees it.
inline double stepGuardNoise(std::int32_t& counter) {
    counter = nextCount(counter);
    return noiseForCount(counter);
}

// Steps a counter n times (n <= kCounterPeriod), writing each step's noise,
// as n calls of stepGuardNoise would. After the first step the counter lies
// within (-kCounterPeriod, kCounterPeriod], where a step is +1 with a wrap
// from kCounterPeriod to 1; so step i is a sum and one select, and the loop
// carries no dependency from one step to the next: it vectorises.
template <typename IndexOfCount>
[[gnu::always_inline]] inline void fillGuardNoiseWith(IndexOfCount indexOf, std::int32_t& counter,
                                                      double* noise, std::int32_t n) {
    if (n <= 0)
        return;
    const std::int32_t first = nextCount(counter);
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t c = first + i;
        noise[i] = noiseForIndex(indexOf(c > kCounterPeriod ? c - kCounterPeriod : c));
    }
    const std::int32_t last = first + (n - 1);
    counter = last > kCounterPeriod ? last - kCounterPeriod : last;
}

[[gnu::always_inline]] inline void fillGuardNoiseInline(std::int32_t& counter, double* noise,
                                                        std::int32_t n) {
    fillGuardNoiseWith([](std::int32_t c) { return noiseIndex(c); }, counter, noise, n);
}

// fillGuardNoiseInline compiled for the processor's widest integer vectors:
// the hash is integer arithmetic, the same on every instruction set.
void fillGuardNoise(std::int32_t& counter, double* noise, std::int32_t n);

// The same loop with the hash after its first remainder looked up, for
// processors that cannot run the hash's divisions in vectors: every value the
// first remainder can take has its entry, so for every counter the lookup
// gives exactly the computed index. Built once, read by any number of fills.
class GuardNoiseTable {
  public:
    GuardNoiseTable();
    std::int32_t index(std::int32_t c) const {
        return index_[static_cast<std::size_t>(firstRemainder(c) + (kFirstModulus - 1))];
    }

  private:
    std::array<std::uint8_t, 2 * kFirstModulus - 1> index_;
};

void fillGuardNoiseTabled(const GuardNoiseTable& table, std::int32_t& counter, double* noise,
                          std::int32_t n);

// The baseline build of the same loop, which fillGuardNoise uses where the
// wider vectors are missing; exposed for the test that compares both.
void fillGuardNoiseBaseline(std::int32_t& counter, double* noise, std::int32_t n);

// Claims `steps` consecutive steps of a shared counter with one relaxed
// read-modify-write and returns the value the claimed range starts after.
inline std::int32_t reserveCounterSteps(std::atomic<std::int32_t>& counter, std::int32_t steps) {
    std::int32_t start = counter.load(std::memory_order_relaxed);
    while (!counter.compare_exchange_weak(start, advanceCount(start, steps),
                                          std::memory_order_relaxed)) {
    }
    return start;
}

// One processing path's pair of counters, on a cache line of its own.
struct alignas(64) NoiseCounterPair {
    std::atomic<std::int32_t> left{kLeftCounterStart};
    std::atomic<std::int32_t> right{kRightCounterStart};
};

// The process-wide pairs, shared by every instance: one per processing path.
NoiseCounterPair& floatPathCounters();
NoiseCounterPair& doublePathCounters();

} // namespace mellix::dsp
