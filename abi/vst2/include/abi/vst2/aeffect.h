// The VST 2.4 plug-in ABI as plain C declarations: integer types, the host
// callback, and the AEffect record every request and processing call goes
// through. Layout is checked below for both 32-bit and 64-bit targets.
#pragma once

#include "abi/bytes/byte_order.h" // fourCharCode

#include <cstddef>
#include <cstdint>
#include <type_traits>

using VstInt32 = std::int32_t;
using VstIntPtr = std::intptr_t;

// Declared ahead of the record because the function pointer types below take an AEffect*, while
// the record itself holds pointers of those types.
struct AEffect;

// Every function pointer of the interface uses the C calling convention.
#if defined(_WIN32) && (defined(__i386__) || defined(_M_IX86))
#define VSTCALLBACK __cdecl
#else
#define VSTCALLBACK
#endif

extern "C" {
using audioMasterCallback = VstIntPtr(VSTCALLBACK*)(AEffect* effect, VstInt32 opcode,
                                                    VstInt32 index, VstIntPtr value, void* ptr,
                                                    float opt);
using AEffectDispatcherProc = VstIntPtr(VSTCALLBACK*)(AEffect* effect, VstInt32 opcode,
                                                      VstInt32 index, VstIntPtr value, void* ptr,
                                                      float opt);
using AEffectProcessProc = void(VSTCALLBACK*)(AEffect* effect, float** inputs, float** outputs,
                                              VstInt32 sampleFrames);
using AEffectProcessDoubleProc = void(VSTCALLBACK*)(AEffect* effect, double** inputs,
                                                    double** outputs, VstInt32 sampleFrames);
using AEffectSetParameterProc = void(VSTCALLBACK*)(AEffect* effect, VstInt32 index, float value);
using AEffectGetParameterProc = float(VSTCALLBACK*)(AEffect* effect, VstInt32 index);
using VstPluginMainProc = AEffect*(VSTCALLBACK*)(audioMasterCallback audioMaster);
}

// The mark a host looks for in the magic field to recognise the record it gets back from the
// plug-in's main function.
constexpr VstInt32 kEffectMagic = mellix::abi::fourCharCode('V', 's', 't', 'P');

// Host and plug-in are compiled apart and find each field by its offset, so order and types are
// fixed. Swapping two neighbours of one type, such as numInputs and numOutputs, keeps every offset
// asserted below and still breaks hosts.
struct AEffect {
    VstInt32 magic;
    // Pointer alignment puts this at offset 8 on 64-bit targets, after four bytes of padding; on
    // 32-bit ones it follows magic directly at 4.
    AEffectDispatcherProc dispatcher;
    AEffectProcessProc process; // deprecated accumulating call
    AEffectSetParameterProc setParameter;
    AEffectGetParameterProc getParameter;
    VstInt32 numPrograms;
    VstInt32 numParams;
    VstInt32 numInputs;
    VstInt32 numOutputs;
    // An OR of VstAEffectFlags bits: an editor plus processReplacing gives 1 + 16 = 17.
    VstInt32 flags;
    // On 64-bit targets the five integers from numPrograms on end at 40 + 20 = 60, so four bytes
    // of padding come before this field.
    VstIntPtr reserved1;
    VstIntPtr reserved2;
    // The plug-in's latency in samples, which hosts use to line up tracks.
    VstInt32 initialDelay;
    VstInt32 realQualities; // deprecated
    VstInt32 offQualities;  // deprecated
    float ioRatio;          // deprecated
    void* object;           // the plug-in's instance
    void* user;             // the host's; never touched here
    VstInt32 uniqueID;
    VstInt32 version;
    AEffectProcessProc processReplacing;
    // Hosts may call this only when flags has effFlagsCanDoubleReplacing.
    AEffectProcessDoubleProc processDoubleReplacing;
    // Counted in bytes, so it stays 56 on both targets while the pointers before it change size.
    char future[56];
};

// offsetof is only guaranteed for standard-layout types; a virtual method would fail here before
// shifting the fields.
static_assert(std::is_standard_layout_v<AEffect>);
#if UINTPTR_MAX == 0xFFFFFFFFu
// With 4-byte pointers nothing needs padding: future starts at 88, and 88 + 56 = 144.
static_assert(sizeof(AEffect) == 144);
static_assert(offsetof(AEffect, dispatcher) == 4);
static_assert(offsetof(AEffect, numPrograms) == 20);
static_assert(offsetof(AEffect, flags) == 36);
static_assert(offsetof(AEffect, reserved1) == 40);
static_assert(offsetof(AEffect, initialDelay) == 48);
static_assert(offsetof(AEffect, ioRatio) == 60);
static_assert(offsetof(AEffect, object) == 64);
static_assert(offsetof(AEffect, uniqueID) == 72);
static_assert(offsetof(AEffect, processReplacing) == 80);
static_assert(offsetof(AEffect, processDoubleReplacing) == 84);
static_assert(offsetof(AEffect, future) == 88);
#else
// With 8-byte pointers, future starts at 136, and 136 + 56 = 192, already a multiple of 8, so no
// tail padding follows.
static_assert(sizeof(AEffect) == 192);
static_assert(offsetof(AEffect, dispatcher) == 8);
static_assert(offsetof(AEffect, numPrograms) == 40);
static_assert(offsetof(AEffect, flags) == 56);
static_assert(offsetof(AEffect, reserved1) == 64);
static_assert(offsetof(AEffect, initialDelay) == 80);
static_assert(offsetof(AEffect, ioRatio) == 92);
static_assert(offsetof(AEffect, object) == 96);
static_assert(offsetof(AEffect, uniqueID) == 112);
static_assert(offsetof(AEffect, processReplacing) == 120);
static_assert(offsetof(AEffect, processDoubleReplacing) == 128);
static_assert(offsetof(AEffect, future) == 136);
#endif
