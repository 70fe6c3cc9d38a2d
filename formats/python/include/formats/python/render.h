// Mellix for Python, the part that knows nothing of Python: a whole signal or
// a stream of blocks through the model, with timed changes cut into the
// block as formats/common's processSplit does, and the checks that refuse
// bad input before anything changes. The module (src/module.cpp) binds it.
#pragma once

#include "model/parameters.h"
#include "model/processor.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace mellix::python {

// Input that is refused; Python sees a ValueError with this message.
class InputError : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

// The names Python code uses for the parameters, in index order: keyword
// arguments and attributes.
inline constexpr std::array<const char*, kNumParameters> kPythonParameterNames{
    {"strength", "output", "dry_wet"}};

// A parameter by its Python name, the name hosts show, its symbol (any case)
// or its index as text. Throws InputError naming the parameters for any other.
std::int32_t parameterIndex(std::string_view name);

// A value for parameter `index` as the renderer's --set takes it: a finite
// number from 0 to 1, stored as the nearest float. Throws InputError.
float checkedValue(std::int32_t index, double value);

// The rate a block runs at: the model's rate rule, refusing what it refuses.
float checkedRate(double rate);

// The values a factory preset (name or slug, any case) sets. Throws InputError.
ParameterValues factoryPresetValues(std::string_view text);

// The values a saved state sets over `current`: the 12 bytes of the model's
// state, or an .fxp program (a chunk or its three parameters; an .fxb bank
// gives its current program). Non-finite values, a wrong size, another
// plug-in's file or a damaged one are refused (InputError).
ParameterValues stateValues(std::span<const std::uint8_t> bytes, const ParameterValues& current);

// One timed change: from `frame` on, parameter `index` is `value`.
struct Change {
    std::int64_t frame;
    std::int32_t index;
    float value;
};

// Stable order by frame; refuses a frame outside 0 .. frames - 1 (InputError).
std::vector<Change> orderedChanges(std::vector<Change> changes, std::int64_t frames);

// Processes `frames` frames of planar stereo (outputs may be the inputs),
// applying each change before the frame it names. Runs under IEEE
// arithmetic; touches no Python object, so it runs without the GIL.
template <typename Sample>
void render(Processor& processor, const Sample* inLeft, const Sample* inRight, Sample* outLeft,
            Sample* outRight, std::int64_t frames, float sampleRate,
            std::span<const Change> changes);

extern template void render<float>(Processor&, const float*, const float*, float*, float*,
                                   std::int64_t, float, std::span<const Change>);
extern template void render<double>(Processor&, const double*, const double*, double*, double*,
                                    std::int64_t, float, std::span<const Change>);

} // namespace mellix::python
