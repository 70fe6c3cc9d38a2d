// Hosts leave the floating-point unit in whatever state suits them: audio
// threads often run with flush-to-zero and denormals-are-zero set, some hosts
// change the rounding mode, unmask exceptions, or (on 32-bit Windows) drop the
// x87 precision. Any of these would change the output's last bits or trap on
// a NaN sample. Processing and every host request therefore run under IEEE
// defaults: round to nearest, subnormals kept, every exception masked, x87 at
// its full 64-bit precision for library code that still uses it. The host's state is restored
// on the way out. Only two control-register loads and stores: no system call.
#pragma once

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define MELLIX_X86_FP_CONTROL 1
#include <cstdint>
#endif

namespace mellix::formats {

#if defined(MELLIX_X86_FP_CONTROL)

// SSE control and status: exception masks 0x1F80, rounding 0x6000 (0 is to
// nearest), flush-to-zero 0x8000, denormals-are-zero 0x0040.
inline constexpr std::uint32_t kMxcsrMasks = 0x1F80;
inline constexpr std::uint32_t kMxcsrRounding = 0x6000;
inline constexpr std::uint32_t kMxcsrFlushToZero = 0x8000;
inline constexpr std::uint32_t kMxcsrDenormalsAreZero = 0x0040;

// x87 control: exception masks 0x003F, precision 0x0300 (0x0300 is 64-bit),
// rounding 0x0C00 (0 is to nearest).
inline constexpr std::uint16_t kX87Masks = 0x003F;
inline constexpr std::uint16_t kX87Precision = 0x0300;
inline constexpr std::uint16_t kX87Rounding = 0x0C00;

inline std::uint32_t ieeeMxcsr(std::uint32_t mxcsr) {
    return (mxcsr & ~(kMxcsrRounding | kMxcsrFlushToZero | kMxcsrDenormalsAreZero)) | kMxcsrMasks;
}

inline std::uint16_t ieeeX87Control(std::uint16_t control) {
    return static_cast<std::uint16_t>((control & ~kX87Rounding) | kX87Precision | kX87Masks);
}

inline std::uint32_t readMxcsr() {
    std::uint32_t value;
    __asm__ volatile("stmxcsr %0" : "=m"(value));
    return value;
}
inline void writeMxcsr(std::uint32_t value) {
    __asm__ volatile("ldmxcsr %0" : : "m"(value));
}
inline std::uint16_t readX87Control() {
    std::uint16_t value;
    __asm__ volatile("fnstcw %0" : "=m"(value));
    return value;
}
inline void writeX87Control(std::uint16_t value) {
    __asm__ volatile("fldcw %0" : : "m"(value));
}

class ScopedIeeeArithmetic {
  public:
    ScopedIeeeArithmetic() : hostMxcsr(readMxcsr()), hostX87(readX87Control()) {
        if (const std::uint32_t wanted = ieeeMxcsr(hostMxcsr); wanted != hostMxcsr)
            writeMxcsr(wanted);
        if (const std::uint16_t wanted = ieeeX87Control(hostX87); wanted != hostX87)
            writeX87Control(wanted);
    }
    ~ScopedIeeeArithmetic() {
        // Restoring MXCSR also drops the SSE exception flags this call
        // raised. The x87 status flags (precision, denormal, which a library
        // sine may set) stay raised; only a host unmasking those would see it.
        writeMxcsr(hostMxcsr);
        writeX87Control(hostX87);
    }
    ScopedIeeeArithmetic(const ScopedIeeeArithmetic&) = delete;
    ScopedIeeeArithmetic& operator=(const ScopedIeeeArithmetic&) = delete;

  private:
    std::uint32_t hostMxcsr;
    std::uint16_t hostX87;
};

#else

// Elsewhere the compiler's defaults are the IEEE defaults the code relies on.
class ScopedIeeeArithmetic {
  public:
    ScopedIeeeArithmetic() {}
};

#endif

} // namespace mellix::formats
