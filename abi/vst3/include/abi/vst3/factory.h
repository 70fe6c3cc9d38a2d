// The plug-in factory (versions 1 to 3) and the class descriptions it hands
// out. Texts are 8-bit except in PClassInfoW, whose names are UTF-16.
#pragma once

#include "abi/vst3/base.h"

namespace mellix::abi::vst3 {

// The texts are byte arrays and need no alignment, so flags falls at 64 + 256 + 128 = 448. Each
// array's size includes the terminating zero.
struct PFactoryInfo {
    enum FactoryFlags : int32 {
        kClassesDiscardable = 1,
        kLicenseCheck = 2,
        kComponentNonDiscardable = 8,
        kUnicode = 16,
    };
    char8 vendor[64];
    char8 url[256];
    char8 email[128];
    int32 flags;
};

// The largest int32, used as a cardinality to say that the number of instances has no limit.
inline constexpr int32 kManyInstances = 0x7FFFFFFF;

// The 16 id bytes and the 4-byte cardinality put category at 20 and name at 52.
struct PClassInfo {
    // Raw bytes that may include zeros and have no terminator, so string functions cut it short;
    // copy and compare all 16.
    TUID cid;
    int32 cardinality;
    char8 category[32];
    char8 name[64];
};

enum ClassFlags : uint32 { kDistributable = 1, kSimpleModeSupported = 2 };

// Repeats PClassInfo's fields in the same order, so the first 116 bytes are laid out alike and the
// new fields follow. The types are still unrelated to the compiler, and each has to be filled by
// itself.
struct PClassInfo2 {
    TUID cid;
    int32 cardinality;
    char8 category[32];
    char8 name[64];
    uint32 classFlags;
    // One string holding several categories, separated by '|'.
    char8 subCategories[128];
    char8 vendor[64];
    char8 version[64];
    char8 sdkVersion[64];
};

// Only name, vendor, version and sdkVersion widen to two bytes per unit; category and
// subCategories stay 8-bit. The name now takes 128 bytes, which moves classFlags from 116 to 52 +
// 128 = 180, so a PClassInfo2 cannot be copied over as a block.
struct PClassInfoW {
    TUID cid;
    int32 cardinality;
    char8 category[32];
    char16 name[64];
    uint32 classFlags;
    char8 subCategories[128];
    char16 vendor[64];
    char16 version[64];
    char16 sdkVersion[64];
};

static_assert(sizeof(PFactoryInfo) == 452 && offsetof(PFactoryInfo, flags) == 448);
static_assert(sizeof(PClassInfo) == 116 && offsetof(PClassInfo, name) == 52);
static_assert(sizeof(PClassInfo2) == 440 && offsetof(PClassInfo2, classFlags) == 116 &&
              offsetof(PClassInfo2, subCategories) == 120 && offsetof(PClassInfo2, vendor) == 248 &&
              offsetof(PClassInfo2, version) == 312 && offsetof(PClassInfo2, sdkVersion) == 376);
static_assert(sizeof(PClassInfoW) == 696 && offsetof(PClassInfoW, name) == 52 &&
              offsetof(PClassInfoW, classFlags) == 180 &&
              offsetof(PClassInfoW, subCategories) == 184 && offsetof(PClassInfoW, vendor) == 312 &&
              offsetof(PClassInfoW, version) == 440 && offsetof(PClassInfoW, sdkVersion) == 568);

// Later versions derive from this one and only append methods, so one object can answer for all
// three interface ids with the same pointer.
class IPluginFactory : public FUnknown {
  public:
    virtual tresult MELLIX_VST3_CALL getFactoryInfo(PFactoryInfo* info) = 0;
    virtual int32 MELLIX_VST3_CALL countClasses() = 0;
    // Valid indexes run from 0 to countClasses() - 1.
    virtual tresult MELLIX_VST3_CALL getClassInfo(int32 index, PClassInfo* info) = 0;
    // Both ids are typed as strings but point to 16 raw bytes, which suits Uid::matches and not
    // strcmp. On success the caller owns one reference to *obj and gives it back with release.
    virtual tresult MELLIX_VST3_CALL createInstance(FIDString cid, FIDString iid, void** obj) = 0;

  protected:
    ~IPluginFactory() = default;
};

class IPluginFactory2 : public IPluginFactory {
  public:
    virtual tresult MELLIX_VST3_CALL getClassInfo2(int32 index, PClassInfo2* info) = 0;

  protected:
    ~IPluginFactory2() = default;
};

// A host finds out whether this version is supported by asking queryInterface for its id; without
// it, the host falls back to the older class descriptions.
class IPluginFactory3 : public IPluginFactory2 {
  public:
    virtual tresult MELLIX_VST3_CALL getClassInfoUnicode(int32 index, PClassInfoW* info) = 0;
    virtual tresult MELLIX_VST3_CALL setHostContext(FUnknown* context) = 0;

  protected:
    ~IPluginFactory3() = default;
};

// Each version has its own id, and queryInterface has to recognise all those the object supports,
// not just the newest.
inline constexpr Uid kIPluginFactoryIid = makeUid(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
inline constexpr Uid kIPluginFactory2Iid = makeUid(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
inline constexpr Uid kIPluginFactory3Iid = makeUid(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);

// The module's entry point, exported undecorated on every platform.
extern "C" {
using GetFactoryProc = IPluginFactory*(MELLIX_VST3_CALL*)();
// Linux: both required. Windows: InitDll and ExitDll, optional, no arguments.
using ModuleEntryProc = bool (*)(void* sharedLibraryHandle);
using ModuleExitProc = bool (*)();
using InitDllProc = bool (*)();
using ExitDllProc = bool (*)();
}

} // namespace mellix::abi::vst3
