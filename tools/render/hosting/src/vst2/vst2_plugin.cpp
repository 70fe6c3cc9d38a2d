/*
 * Carries one plug-in from a file on disk to a running instance and back. The constructor either
 * ends with a library handle and a record pointer that the other methods use without checking
 * again, or throws. After that, most calls wrap a single opcode sent through dispatch, while
 * parameter values use the record's own function pointers. switchOn must come before processing,
 * and the destructor runs switchOff itself if that is still due.
 */
#include "plugin_host.h"

#include "abi/vst2/vst_constants.h"
#include "render_error.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>

namespace mellix::render {

namespace {

// The plug-in may ask for the host's interface version; nothing else of the
// host is offered, so every other request answers 0.
extern "C" VstIntPtr VSTCALLBACK hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*,
                                              float) {
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

std::string hexCode(VstInt32 code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
    return text;
}

// Text buffers are generous: a plug-in that overruns its limit writes into
// our slack, not past the buffer.
constexpr std::size_t kTextBuffer = 512;

} // namespace

std::string fourCharText(VstInt32 code) {
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i) {
        // Takes the highest byte first: 0x6D656C6C shifted by 24, 16, 8 and 0 gives 'm', 'e', 'l',
        // 'l'. The unsigned char keeps bytes above 127 within the range isprint accepts.
        const auto c = static_cast<unsigned char>(static_cast<std::uint32_t>(code) >> (24 - 8 * i));
        if (!std::isprint(c))
            return "????";
        text[static_cast<std::size_t>(i)] = static_cast<char>(c);
    }
    return text;
}

PluginHost::PluginHost(const std::string& path) : libraryPath(path) {
    struct stat info {};
    // Checked before loading so that a missing file is reported with the system's reason from
    // errno rather than the loader's text.
    if (stat(path.c_str(), &info) != 0)
        throw RenderError("cannot load plug-in " + path + ": " + std::strerror(errno));
    // RTLD_NOW resolves undefined functions here, so a library with missing symbols fails to load
    // instead of stopping in mid-render. RTLD_LOCAL keeps its symbols from being used by libraries
    // loaded later.
    library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* message = dlerror();
        throw RenderError("cannot load plug-in " + path + ": " +
                          (message != nullptr ? message : "not a loadable library"));
    }
    void* entry = dlsym(library, "VSTPluginMain");
    if (entry == nullptr)
        entry = dlsym(library, "main");
    if (entry == nullptr) {
        // No destructor runs for a constructor that throws, so each failure from here on has to
        // unload the library itself.
        dlclose(library);
        throw RenderError("plug-in " + path +
                          " exports neither VSTPluginMain nor main: not a VST 2.4 plug-in");
    }
    fx = reinterpret_cast<VstPluginMainProc>(entry)(hostCallback);
    if (fx == nullptr) {
        dlclose(library);
        throw RenderError("plug-in " + path + " returned no instance (its entry point gave null)");
    }
    if (fx->magic != kEffectMagic) {
        // Copied before dlclose, since the record may lie in the library's memory and the message
        // is built afterwards.
        const VstInt32 magic = fx->magic;
        fx = nullptr; // not a record we may call into
        dlclose(library);
        throw RenderError("plug-in " + path + " returned a record without the VST magic 'VstP' (" +
                          hexCode(magic) + " instead)");
    }
    if (fx->dispatcher == nullptr) {
        fx = nullptr;
        dlclose(library);
        throw RenderError("plug-in " + path + " returned a record without a dispatcher");
    }
    dispatch(effOpen);
}

PluginHost::~PluginHost() {
    // The order matters: processing stops before effClose, and effClose runs code inside the
    // library, so it must return before dlclose.
    if (fx != nullptr) {
        switchOff();
        dispatch(effClose);
    }
    if (library != nullptr)
        dlclose(library);
}

VstIntPtr PluginHost::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                               float opt) const {
    return fx->dispatcher(fx, opcode, index, value, ptr, opt);
}

std::string PluginHost::text(VstInt32 opcode, VstInt32 index, int limit) const {
    std::array<char, kTextBuffer> buffer{};
    dispatch(opcode, index, 0, buffer.data());
    // limit is used as an index, so it must be below kTextBuffer. A plug-in that writes nothing
    // leaves an empty string.
    buffer[static_cast<std::size_t>(limit)] = '\0';
    return std::string(buffer.data());
}

std::string PluginHost::parameterName(VstInt32 index) const {
    return text(effGetParamName, index, kVstMaxParamStrLen);
}

std::string PluginHost::parameterLabel(VstInt32 index) const {
    return text(effGetParamLabel, index, kVstMaxParamStrLen);
}

std::string PluginHost::parameterDisplay(VstInt32 index) const {
    return text(effGetParamDisplay, index, kVstMaxParamStrLen);
}

float PluginHost::getParameter(VstInt32 index) const {
    return fx->getParameter != nullptr ? fx->getParameter(fx, index) : 0.0f;
}

void PluginHost::setParameter(VstInt32 index, float value) const {
    if (fx->setParameter != nullptr)
        fx->setParameter(fx, index, value);
}

std::string PluginHost::programName() const {
    return text(effGetProgramName, 0, kVstMaxProgNameLen);
}

void PluginHost::setProgramName(const std::string& name) const {
    std::array<char, kVstMaxProgNameLen + 1> buffer{};
    // copy writes no terminator; the extra zeroed byte in the buffer supplies it, and a longer
    // name is cut to fit.
    name.copy(buffer.data(), kVstMaxProgNameLen);
    dispatch(effSetProgramName, 0, 0, buffer.data());
}

VstInt32 PluginHost::currentProgram() const {
    return static_cast<VstInt32>(dispatch(effGetProgram));
}

void PluginHost::setProgram(VstInt32 program) const {
    dispatch(effSetProgram, 0, program);
}

std::vector<std::uint8_t> PluginHost::chunk(bool preset) const {
    void* data = nullptr;
    // The plug-in stores the address of its own block in data and returns the size in bytes. A
    // null address, or a size of zero or less, becomes an empty vector.
    const VstIntPtr size = dispatch(effGetChunk, preset ? 1 : 0, 0, &data);
    if (data == nullptr || size <= 0)
        return {};
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return std::vector<std::uint8_t>(bytes, bytes + size);
}

void PluginHost::setChunk(const std::vector<std::uint8_t>& bytes, bool preset) const {
    std::vector<std::uint8_t> copy = bytes; // the plug-in takes a non-const block
    dispatch(effSetChunk, preset ? 1 : 0, static_cast<VstIntPtr>(copy.size()), copy.data());
}

VstIntPtr PluginHost::canDo(const char* capability) const {
    std::string copy(capability);
    return dispatch(effCanDo, 0, 0, copy.data());
}

void PluginHost::switchOn(float sampleRate, VstInt32 blockSize, bool doublePrecision) {
    dispatch(effSetSampleRate, 0, 0, nullptr, sampleRate);
    dispatch(effSetBlockSize, 0, blockSize);
    dispatch(effSetProcessPrecision, 0,
             doublePrecision ? kVstProcessPrecision64 : kVstProcessPrecision32);
    // Processing starts only after the mains are on; switchOff sends the two opposite requests in
    // reverse order.
    dispatch(effMainsChanged, 0, 1);
    dispatch(effStartProcess);
    on = true;
}

void PluginHost::switchOff() {
    // Makes a repeated call do nothing, so the destructor can call this whether or not the
    // instance was switched off before.
    if (!on)
        return;
    dispatch(effStopProcess);
    dispatch(effMainsChanged, 0, 0);
    on = false;
}

} // namespace mellix::render
