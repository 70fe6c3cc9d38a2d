// The CLAP plug-in ABI's ground rules as plain C declarations: the calling
// convention of every function pointer, ids, the version triple, text sizes,
// and the layout table the headers check themselves against.
#pragma once

#include <cstddef>
#include <cstdint>

// Every function pointer of the interface, in both directions, uses the C
// calling convention; written on each so that /Gz or -mrtd cannot change it.
#if defined(_WIN32)
#define CLAP_ABI __cdecl
#else
#define CLAP_ABI
#endif

extern "C" {

using clap_id = std::uint32_t;
inline constexpr clap_id CLAP_INVALID_ID = 0xFFFFFFFFu;

// Capacities of the fixed text fields, terminator included.
inline constexpr std::size_t CLAP_NAME_SIZE = 256;
inline constexpr std::size_t CLAP_PATH_SIZE = 1024;

struct clap_version {
    std::uint32_t major;
    std::uint32_t minor;
    std::uint32_t revision;
};

// The interface version this build speaks; written into the entry and the
// descriptor.
inline constexpr clap_version CLAP_VERSION = {1, 2, 10};

} // extern "C"

// Any 1.x is compatible: hosts announce older minors too.
constexpr bool clapVersionIsCompatible(const clap_version& version) {
    return version.major >= 1;
}

namespace mellix::abi::clap {

// 32-bit targets lay out doubles and 64-bit integers differently: Windows
// and the ARM EABI (armhf) align them to 8 inside records, the i386 System V
// ABI to 4. 64-bit targets (x86-64, aarch64) share one layout.
enum class Layout { x64, align8, i386 };

#if UINTPTR_MAX > 0xFFFFFFFFu
inline constexpr Layout kLayout = Layout::x64;
#elif defined(_WIN32) || defined(__ARM_EABI__)
inline constexpr Layout kLayout = Layout::align8;
#elif defined(__i386__)
inline constexpr Layout kLayout = Layout::i386;
#else
#error "no CLAP record layout for this 32-bit target"
#endif

// The value for this target out of the three columns of the layout table:
// 64-bit, 32-bit with doubles aligned to 8 (Windows, armhf), i386 System V.
constexpr std::size_t byLayout(std::size_t x64, std::size_t align8, std::size_t i386) {
    return kLayout == Layout::x64 ? x64 : kLayout == Layout::align8 ? align8 : i386;
}

} // namespace mellix::abi::clap

static_assert(sizeof(clap_version) == 12 && alignof(clap_version) == 4);
static_assert(offsetof(clap_version, minor) == 4 && offsetof(clap_version, revision) == 8);
