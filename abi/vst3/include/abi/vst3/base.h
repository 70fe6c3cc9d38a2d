// The VST3 interfaces' common ground as our own declarations: the calling
// convention, the result codes of each platform, the integer and text types,
// interface ids, and FUnknown, the base every interface starts with.
//
// An interface is a C++ class with pure virtual methods only and no virtual
// destructor, so its vtable is the interface's function table on every
// compiler we build with (GCC, MinGW). Methods that the interface takes by
// reference are declared with pointers here: the same bytes cross the call,
// and a null from a careless host can be checked rather than dereferenced.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Methods and GetPluginFactory: __stdcall on 32-bit Windows, the platform's
// default elsewhere.
#if defined(_WIN32) && (defined(__i386__) || defined(_M_IX86))
#define MELLIX_VST3_CALL __stdcall
#else
#define MELLIX_VST3_CALL
#endif

namespace mellix::abi::vst3 {

using int8 = std::int8_t;
using uint8 = std::uint8_t;
using int16 = std::int16_t;
using int32 = std::int32_t;
using uint32 = std::uint32_t;
using int64 = std::int64_t;
using uint64 = std::uint64_t;

using tresult = int32;
using TBool = uint8;
using TSize = int64;
using char8 = char;
using char16 = char16_t;
using TChar = char16;
using String128 = char16[128];
using FIDString = const char8*;
using TUID = char[16];

// Result codes: small integers on Linux and macOS, COM HRESULTs on Windows.
#if defined(_WIN32)
inline constexpr tresult kResultOk = 0;
inline constexpr tresult kResultTrue = 0;
inline constexpr tresult kResultFalse = 1;
inline constexpr tresult kNoInterface = static_cast<tresult>(0x80004002u);
inline constexpr tresult kInvalidArgument = static_cast<tresult>(0x80070057u);
inline constexpr tresult kNotImplemented = static_cast<tresult>(0x80004001u);
inline constexpr tresult kInternalError = static_cast<tresult>(0x80004005u);
inline constexpr tresult kNotInitialized = static_cast<tresult>(0x8000FFFFu);
inline constexpr tresult kOutOfMemory = static_cast<tresult>(0x8007000Eu);
#else
inline constexpr tresult kResultOk = 0;
inline constexpr tresult kResultTrue = 0;
inline constexpr tresult kResultFalse = 1;
inline constexpr tresult kNoInterface = -1;
inline constexpr tresult kInvalidArgument = 2;
inline constexpr tresult kNotImplemented = 3;
inline constexpr tresult kInternalError = 4;
inline constexpr tresult kNotInitialized = 5;
inline constexpr tresult kOutOfMemory = 6;
#endif

// An interface or class id: four 32-bit words, stored as 16 bytes whose
// order depends on the platform (COM's GUID layout on Windows, all four
// words big-endian elsewhere). Compared as raw bytes.
struct Uid {
    std::array<char, 16> bytes;

    const char* data() const { return bytes.data(); }
    // True when the 16 bytes at `other` are this id; null is no id.
    bool matches(const char* other) const {
        if (other == nullptr)
            return false;
        for (std::size_t i = 0; i < bytes.size(); ++i)
            if (bytes[i] != other[i])
                return false;
        return true;
    }
};

namespace detail {
constexpr char byteOf(uint32 word, int shift) {
    return static_cast<char>(static_cast<unsigned char>((word >> shift) & 0xFFu));
}
} // namespace detail

constexpr Uid makeUid(uint32 l1, uint32 l2, uint32 l3, uint32 l4) {
    using detail::byteOf;
#if defined(_WIN32)
    return Uid{{byteOf(l1, 0), byteOf(l1, 8), byteOf(l1, 16), byteOf(l1, 24), byteOf(l2, 16),
                byteOf(l2, 24), byteOf(l2, 0), byteOf(l2, 8), byteOf(l3, 24), byteOf(l3, 16),
                byteOf(l3, 8), byteOf(l3, 0), byteOf(l4, 24), byteOf(l4, 16), byteOf(l4, 8),
                byteOf(l4, 0)}};
#else
    return Uid{{byteOf(l1, 24), byteOf(l1, 16), byteOf(l1, 8), byteOf(l1, 0), byteOf(l2, 24),
                byteOf(l2, 16), byteOf(l2, 8), byteOf(l2, 0), byteOf(l3, 24), byteOf(l3, 16),
                byteOf(l3, 8), byteOf(l3, 0), byteOf(l4, 24), byteOf(l4, 16), byteOf(l4, 8),
                byteOf(l4, 0)}};
#endif
}

// The text form hosts and moduleinfo.json show: 32 upper-case hex digits of
// the four words, the same on every platform.
constexpr std::array<char, 33> uidText(uint32 l1, uint32 l2, uint32 l3, uint32 l4) {
    std::array<char, 33> text{};
    const uint32 words[4] = {l1, l2, l3, l4};
    constexpr char kHex[] = "0123456789ABCDEF";
    for (int w = 0; w < 4; ++w)
        for (int d = 0; d < 8; ++d)
            text[static_cast<std::size_t>(w * 8 + d)] = kHex[(words[w] >> (28 - 4 * d)) & 0xFu];
    return text;
}

class FUnknown {
  public:
    virtual tresult MELLIX_VST3_CALL queryInterface(const TUID iid, void** obj) = 0;
    virtual uint32 MELLIX_VST3_CALL addRef() = 0;
    virtual uint32 MELLIX_VST3_CALL release() = 0;

  protected:
    ~FUnknown() = default;
};

inline constexpr Uid kFUnknownIid = makeUid(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
// Interfaces we recognise by id only: hosts offer them, Mellix needs none.
inline constexpr Uid kIHostApplicationIid = makeUid(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);
inline constexpr Uid kIConnectionPointIid = makeUid(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);
inline constexpr Uid kIProcessContextRequirementsIid =
    makeUid(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);

} // namespace mellix::abi::vst3
