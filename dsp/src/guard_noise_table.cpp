#include "dsp/guard_noise.h"

namespace mellix::dsp {

// r and -r square alike, so each entry is computed once for both.
GuardNoiseTable::GuardNoiseTable() {
    constexpr auto zero = static_cast<std::size_t>(kFirstModulus - 1);
    for (std::int32_t r = 0; r < kFirstModulus; ++r) {
        const auto index = static_cast<std::uint8_t>(indexFromFirstRemainder(r));
        index_[zero + static_cast<std::size_t>(r)] = index;
        index_[zero - static_cast<std::size_t>(r)] = index;
    }
}

void fillGuardNoiseTabled(const GuardNoiseTable& table, std::int32_t& counter, double* noise,
                          std::int32_t n) {
    fillGuardNoiseWith([&table](std::int32_t c) { return table.index(c); }, counter, noise, n);
}

} // namespace mellix::dsp
