// Hosts leave the floating-point unit in whatever state suits them: audio
// threads often run with flush-to-zero and denormals-are-zero set, some hosts
// change the rounding mode, unmask exceptions, or (on 32-bit Windows) drop the
// x87 precision. Any of these would change the output's last bits or trap on
// a NaN sample. Processing and every host request therefore run under IEEE
// defaults: round to nearest, subnormals kept, every exception masked, x87 at
// its full 64-bit precision for library code that still uses it. The host's state is restored
// on the way out. Only two control-register loads and stores: no system call.
// x86 (MXCSR and the x87 control word) and ARM (FPCR, FPSCR) alike.
#pragma once

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define MELLIX_X86_FP_CONTROL 1
#include <cstdint>
#elif defined(__GNUC__) && (defined(__aarch64__) || (defined(__arm__) && defined(__ARM_FP)))
#define MELLIX_ARM_FP_CONTROL 1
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

#elif defined(MELLIX_ARM_FP_CONTROL)

// ARM: the control register, FPCR on aarch64 and FPSCR on 32-bit ARM, holds
// the same fields at the same bits: exception trap enables 0x9F00 (0 is
// masked; many cores cannot trap at all), rounding 0x00C00000 (0 is to
// nearest), flush-to-zero 0x01000000 and default NaN 0x02000000 (hosts set
// both with "no denormals" guards). FPSCR also holds the status flags.
#if defined(__aarch64__)
using FpControl = std::uint64_t;
inline FpControl readFpControl() {
    std::uint64_t value;
    __asm__ volatile("mrs %0, fpcr" : "=r"(value));
    return value;
}
inline void writeFpControl(FpControl value) {
    __asm__ volatile("msr fpcr, %0" : : "r"(value));
}
#else
using FpControl = std::uint32_t;
inline FpControl readFpControl() {
    std::uint32_t value;
    __asm__ volatile("vmrs %0, fpscr" : "=r"(value));
    return value;
}
inline void writeFpControl(FpControl value) {
    __asm__ volatile("vmsr fpscr, %0" : : "r"(value));
}
#endif

inline constexpr FpControl kFpTrapEnables = 0x9F00;
inline constexpr FpControl kFpRounding = 0x00C00000;
inline constexpr FpControl kFpFlushToZero = 0x01000000;
inline constexpr FpControl kFpDefaultNan = 0x02000000;

inline FpControl ieeeFpControl(FpControl control) {
    return control & ~(kFpTrapEnables | kFpRounding | kFpFlushToZero | kFpDefaultNan);
}

class ScopedIeeeArithmetic {
  public:
    ScopedIeeeArithmetic() : hostControl(readFpControl()) {
        if (const FpControl wanted = ieeeFpControl(hostControl); wanted != hostControl)
            writeFpControl(wanted);
    }
    ~ScopedIeeeArithmetic() {
#if defined(__aarch64__)
        // The status flags are in FPSR, apart: only a changed FPCR goes back.
        if (ieeeFpControl(hostControl) != hostControl)
            writeFpControl(hostControl);
#else
        // Restoring FPSCR also drops the status flags this call raised, as
        // restoring MXCSR does on x86.
        writeFpControl(hostControl);
#endif
    }
    ScopedIeeeArithmetic(const ScopedIeeeArithmetic&) = delete;
    ScopedIeeeArithmetic& operator=(const ScopedIeeeArithmetic&) = delete;

  private:
    FpControl hostControl;
};

#else

// Elsewhere the compiler's defaults are the IEEE defaults the code relies on.
class ScopedIeeeArithmetic {
  public:
    ScopedIeeeArithmetic() {}
};

#endif

} // namespace mellix::formats
