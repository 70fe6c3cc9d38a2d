/*
 * Loads a VST 2.4 library, checks the record its entry point returns, and turns parameter,
 * program, state and processing requests into calls through that record. Construction goes from
 * file to library to entry point to record to effOpen, and a stage that fails throws before the
 * next one starts. Queries go through ask and changes through dispatch, which reach the same
 * dispatcher and differ in constness. The on flag remembers whether processing was started, so
 * that the stop requests are sent only after a start.
 */
#include "hosting/vst2/vst2_plugin.h"

#include "hosting/common/host_error.h"
#include "hosting/vst2/host_callback.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace mellix::hosting::vst2 {

namespace {

std::string hexCode(VstInt32 code) {
    char text[16];
    // The cast prints a negative code by its bits: -1 gives 0xFFFFFFFF.
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
    return text;
}

// Text buffers are generous: a plug-in that overruns its limit writes into
// our slack, not past the buffer.
constexpr std::size_t kTextBuffer = 512;

// The file is looked at first, so that a missing one is named as such.
std::string checkedPath(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        throw HostError("cannot load plug-in " + path + ": " + std::strerror(errno));
    return path;
}

} // namespace

// A throw in this constructor skips the destructor, so a refused record is not sent effClose. The
// library member is already built by then and is still destroyed.
Vst2Plugin::Vst2Plugin(const std::string& path) : HostedPlugin(path), library(checkedPath(path)) {
    if (!library.loaded())
        throw HostError("cannot load plug-in " + path + ": " + library.error());
    const VstPluginMainProc entry = library.entry();
    if (entry == nullptr)
        throw HostError("plug-in " + path +
                        " exports neither VSTPluginMain nor main: not a VST 2.4 plug-in");
    fx = entry(hostCallback);
    if (fx == nullptr)
        throw HostError("plug-in " + path + " returned no instance (its entry point gave null)");
    // Tested before the other fields are used, since without the magic the memory may not be an
    // AEffect at all.
    if (fx->magic != kEffectMagic) {
        const VstInt32 magic = fx->magic;
        fx = nullptr; // not a record we may call into
        throw HostError("plug-in " + path + " returned a record without the VST magic 'VstP' (" +
                        hexCode(magic) + " instead)");
    }
    if (fx->dispatcher == nullptr) {
        fx = nullptr;
        throw HostError("plug-in " + path + " returned a record without a dispatcher");
    }
    // The first call into the dispatcher, once the checks above have passed; the other requests
    // rely on the instance being open.
    dispatch(effOpen);
}

// Processing has to stop before effClose. The library member is destroyed after this body, so the
// plug-in's code is still loaded for both calls.
Vst2Plugin::~Vst2Plugin() {
    if (fx != nullptr) {
        stopProcessing();
        dispatch(effClose);
    }
}

VstIntPtr Vst2Plugin::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                               float opt) {
    return fx->dispatcher(fx, opcode, index, value, ptr, opt);
}

VstIntPtr Vst2Plugin::ask(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                          float opt) const {
    return fx->dispatcher(fx, opcode, index, value, ptr, opt);
}

std::string Vst2Plugin::text(VstInt32 opcode, VstInt32 index, int limit) const {
    std::array<char, kTextBuffer> buffer{};
    ask(opcode, index, 0, buffer.data());
    // Cuts an overlong answer: a limit of 8 keeps the characters at 0 to 7. The limit must be
    // below kTextBuffer.
    buffer[static_cast<std::size_t>(limit)] = '\0';
    return std::string(buffer.data());
}

std::string Vst2Plugin::parameterName(int index) const {
    return text(effGetParamName, index, kVstMaxParamStrLen);
}

std::string Vst2Plugin::parameterLabel(int index) const {
    return text(effGetParamLabel, index, kVstMaxParamStrLen);
}

std::string Vst2Plugin::parameterDisplay(int index) const {
    return text(effGetParamDisplay, index, kVstMaxParamStrLen);
}

float Vst2Plugin::parameter(int index) const {
    // A record without the function pointer reads as 0, and setParameter likewise ignores the
    // change.
    return fx->getParameter != nullptr ? fx->getParameter(fx, index) : 0.0f;
}

void Vst2Plugin::setParameter(int index, float value) {
    if (fx->setParameter != nullptr)
        fx->setParameter(fx, index, value);
}

std::string Vst2Plugin::programName() const {
    return text(effGetProgramName, 0, kVstMaxProgNameLen);
}

void Vst2Plugin::setProgramName(const std::string& name) {
    std::array<char, kVstMaxProgNameLen + 1> buffer{};
    // copy writes no terminator and stops at the limit, so a longer name is cut. The extra zeroed
    // element ends the text.
    name.copy(buffer.data(), kVstMaxProgNameLen);
    dispatch(effSetProgramName, 0, 0, buffer.data());
}

int Vst2Plugin::currentProgram() const {
    return static_cast<int>(ask(effGetProgram));
}

void Vst2Plugin::setProgram(int program) {
    dispatch(effSetProgram, 0, program);
}

std::vector<std::uint8_t> Vst2Plugin::chunk(bool program) const {
    void* data = nullptr;
    // Index 1 asks for the current program's chunk, 0 for the bank's. The plug-in keeps ownership
    // of the block, so the bytes are copied before anything else can change it.
    const VstIntPtr size = ask(effGetChunk, program ? 1 : 0, 0, &data);
    if (data == nullptr || size <= 0)
        return {};
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return std::vector<std::uint8_t>(bytes, bytes + size);
}

void Vst2Plugin::restore(std::span<const std::uint8_t> bytes, bool program) {
    std::vector<std::uint8_t> copy(bytes.begin(),
                                   bytes.end()); // the plug-in takes a non-const block
    dispatch(effSetChunk, program ? 1 : 0, static_cast<VstIntPtr>(copy.size()), copy.data());
}

VstIntPtr Vst2Plugin::canDo(const char* capability) const {
    // The request takes a non-const pointer, so the plug-in gets a copy and not the constant text.
    std::string copy(capability);
    return ask(effCanDo, 0, 0, copy.data());
}

// Both the flag and the function pointer are required, because processBlock calls through that
// pointer without testing it. An empty answer means the path is there.
std::string Vst2Plugin::missingPath(bool doublePrecision) const {
    if (doublePrecision) {
        if (!hasFlag(effFlagsCanDoubleReplacing) || fx->processDoubleReplacing == nullptr)
            return "does not declare 64-bit processing";
    } else if (!hasFlag(effFlagsCanReplacing) || fx->processReplacing == nullptr) {
        return "does not declare 32-bit replacing processing";
    }
    return {};
}

void Vst2Plugin::startProcessing(double sampleRate, int maxBlock, bool doublePrecision) {
    // The interface carries the rate as a float.
    dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    // Rate, block size and precision are given before effMainsChanged switches the plug-in on, so
    // it can prepare for them. effStartProcess comes last.
    dispatch(effSetBlockSize, 0, maxBlock);
    dispatch(effSetProcessPrecision, 0,
             doublePrecision ? kVstProcessPrecision64 : kVstProcessPrecision32);
    dispatch(effMainsChanged, 0, 1);
    dispatch(effStartProcess);
    on = true;
}

// Undoes the start in reverse: processing ends first, then the plug-in is switched off. Without a
// start it sends nothing, so the destructor can call it either way.
void Vst2Plugin::stopProcessing() {
    if (!on)
        return;
    dispatch(effStopProcess);
    dispatch(effMainsChanged, 0, 0);
    on = false;
}

} // namespace mellix::hosting::vst2
