/*
 * Describes the module's single class to the host and creates its instances. The host gets the
 * static factory from pluginFactory through the exported entry point, reads the class description
 * in one of three layouts, and passes the class id back to createInstance. The three layouts are
 * filled from the same constants, so a host sees the same class whichever it asks for. The factory
 * holds no data of its own, and every instance it creates has its own reference count.
 */
#include "formats/vst3/factory.h"

#include "formats/common/host_text.h"
#include "formats/vst3/class_info.h"
#include "formats/vst3/mellix_vst3.h"
#include "formats/vst3/utf16.h"

#include <cstring>
#include <new>

namespace mellix::vst3 {

namespace {

using formats::copyHostText;
namespace vst3 = abi::vst3;

// Has a single interface base, so one pointer serves all four interface ids that queryInterface
// accepts.
class Factory final : public vst3::IPluginFactory3 {
  public:
    vst3::tresult MELLIX_VST3_CALL queryInterface(const vst3::TUID iid, void** obj) override {
        if (obj == nullptr)
            return vst3::kInvalidArgument;
        if (vst3::kFUnknownIid.matches(iid) || vst3::kIPluginFactoryIid.matches(iid) ||
            vst3::kIPluginFactory2Iid.matches(iid) || vst3::kIPluginFactory3Iid.matches(iid)) {
            *obj = static_cast<vst3::IPluginFactory3*>(this);
            return vst3::kResultOk;
        }
        *obj = nullptr;
        // The host's pointer has been cleared by now, so a refused request leaves no stale address
        // behind.
        return vst3::kNoInterface;
    }
    // Counted for no one: the factory outlives every host reference.
    vst3::uint32 MELLIX_VST3_CALL addRef() override { return 1; }
    // Answers 1 rather than 0 because 0 would tell the host that the object is gone.
    vst3::uint32 MELLIX_VST3_CALL release() override { return 1; }

    vst3::tresult MELLIX_VST3_CALL getFactoryInfo(vst3::PFactoryInfo* info) override {
        if (info == nullptr)
            return vst3::kInvalidArgument;
        // Each limit is one less than the field size, which leaves room for the terminating zero;
        // a 64-byte field takes 63 characters.
        copyHostText(info->vendor, kVendorString, sizeof info->vendor - 1);
        copyHostText(info->url, "", sizeof info->url - 1);
        copyHostText(info->email, "", sizeof info->email - 1);
        info->flags = kFactoryFlags;
        return vst3::kResultOk;
    }

    // Must agree with the index tests below, which accept index 0 alone.
    vst3::int32 MELLIX_VST3_CALL countClasses() override { return 1; }

    vst3::tresult MELLIX_VST3_CALL getClassInfo(vst3::int32 index,
                                                vst3::PClassInfo* info) override {
        if (index != 0 || info == nullptr)
            return vst3::kInvalidArgument;
        // The id is raw bytes, which may include zeros, so it is copied with memcpy and not as
        // text.
        std::memcpy(info->cid, kClassId.data(), sizeof info->cid);
        info->cardinality = vst3::kManyInstances;
        copyHostText(info->category, kCategory, sizeof info->category - 1);
        copyHostText(info->name, kEffectName, sizeof info->name - 1);
        return vst3::kResultOk;
    }

    vst3::tresult MELLIX_VST3_CALL createInstance(vst3::FIDString cid, vst3::FIDString iid,
                                                  void** obj) override {
        if (obj == nullptr)
            return vst3::kInvalidArgument;
        *obj = nullptr;
        // The host's pointer is already null here, so this refusal and the out-of-memory one both
        // leave it null.
        if (!kClassId.matches(cid) || iid == nullptr)
            return vst3::kNoInterface;
        Mellix* instance = nullptr;
        // No exception may cross the interface to the host, so whatever the constructor throws
        // becomes a result code.
        try {
            instance = new Mellix;
        } catch (...) {
            return vst3::kOutOfMemory; // storage and the members built so far are released
        }
        // The host's reference comes from queryInterface; ours goes, and with
        // it the instance if the host asked for an interface it lacks.
        const vst3::tresult result = instance->queryInterface(iid, obj);
        // The count starts at 1. A successful query makes it 2 and this release leaves 1 for the
        // host; after a failed query it falls from 1 to 0. The instance may then be gone, so the
        // result was stored beforehand.
        instance->release();
        return result;
    }

    vst3::tresult MELLIX_VST3_CALL getClassInfo2(vst3::int32 index,
                                                 vst3::PClassInfo2* info) override {
        if (index != 0 || info == nullptr)
            return vst3::kInvalidArgument;
        std::memcpy(info->cid, kClassId.data(), sizeof info->cid);
        info->cardinality = vst3::kManyInstances;
        copyHostText(info->category, kCategory, sizeof info->category - 1);
        copyHostText(info->name, kEffectName, sizeof info->name - 1);
        // From here on come the fields that getClassInfo's smaller structure lacks.
        info->classFlags = kClassFlags;
        copyHostText(info->subCategories, kVst3SubCategories, sizeof info->subCategories - 1);
        copyHostText(info->vendor, kVendorString, sizeof info->vendor - 1);
        copyHostText(info->version, kVersionString, sizeof info->version - 1);
        copyHostText(info->sdkVersion, kSdkVersion, sizeof info->sdkVersion - 1);
        return vst3::kResultOk;
    }

    vst3::tresult MELLIX_VST3_CALL getClassInfoUnicode(vst3::int32 index,
                                                       vst3::PClassInfoW* info) override {
        if (index != 0 || info == nullptr)
            return vst3::kInvalidArgument;
        std::memcpy(info->cid, kClassId.data(), sizeof info->cid);
        info->cardinality = vst3::kManyInstances;
        copyHostText(info->category, kCategory, sizeof info->category - 1);
        // The 64 counts UTF-16 units, not bytes, so sizeof would give twice the right number.
        // copyUtf16 zeroes the rest: the 10 characters of kSdkVersion are followed by 54 zero
        // units.
        copyUtf16(info->name, kEffectName, 64);
        info->classFlags = kClassFlags;
        copyHostText(info->subCategories, kVst3SubCategories, sizeof info->subCategories - 1);
        copyUtf16(info->vendor, kVendorString, 64);
        copyUtf16(info->version, kVersionString, 64);
        copyUtf16(info->sdkVersion, kSdkVersion, 64);
        return vst3::kResultOk;
    }

    vst3::tresult MELLIX_VST3_CALL setHostContext(vst3::FUnknown*) override {
        // The context is not stored, so no reference to it is taken or has to be released.
        return vst3::kResultOk; // nothing of the host is needed
    }
};

} // namespace

vst3::IPluginFactory3& pluginFactory() {
    // Built on the first call, so it does not depend on the order in which other static objects
    // are set up; the language makes that first call thread-safe.
    static Factory factory;
    return factory;
}

} // namespace mellix::vst3
