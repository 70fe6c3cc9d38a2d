// The module _mellix: the Python binding of formats/python/render.h. NumPy
// arrays arrive here planar and C-contiguous, shape (2, frames), float32 or
// float64 (the package's __init__.py brings every accepted layout to that);
// processing runs with the GIL released.
#include "formats/python/render.h"

#include "model/display.h"
#include "model/identity.h"
#include "model/parameters.h"
#include "model/presets.h"
#include "model/processor.h"
#include "model/state_codec.h"
#include "model/value_policy.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstring>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace py = pybind11;

namespace mellix::python {

namespace {

using ChangeTuple = std::tuple<std::int64_t, std::string, double>;

// Turns Python's (frame, name, value) tuples into model changes. Names and values are checked
// here, frame numbers by orderedChanges, and either throws before a processor is touched. For
// example, (100, "output", 0.5) becomes frame 100, index 1, value 0.5f.
std::vector<Change> changesFrom(const std::vector<ChangeTuple>& given, std::int64_t frames) {
    std::vector<Change> changes;
    changes.reserve(given.size());
    for (const auto& [frame, name, value] : given) {
        const std::int32_t index = parameterIndex(name);
        changes.push_back({frame, index, checkedValue(index, value)});
    }
    return orderedChanges(std::move(changes), frames);
}

// Checks a planar block and renders it into a new array of the same type.
template <typename Sample>
py::array processPlanar(Processor& processor, const py::array& block, float rate,
                        const std::vector<Change>& changes, std::mutex* busy) {
    // c_style guarantees that the second row directly follows the first, which the pointer
    // arithmetic below depends on. An array that already fits is used as it is, any other is
    // copied.
    const auto input = py::array_t<Sample, py::array::c_style>::ensure(block);
    const std::int64_t frames = input.shape(1);
    // A fresh array, so the caller's input is never written. It has to be allocated here, while
    // the GIL is still held.
    py::array_t<Sample, py::array::c_style> output({py::ssize_t{2}, input.shape(1)});
    // One pointer serves both channels: with 480 frames, left is elements 0 to 479 and right
    // starts at element 480.
    const Sample* in = input.data();
    Sample* out = output.mutable_data();
    {
        py::gil_scoped_release unlocked;
        // Declared after the GIL release on purpose. The mutex is waited for without the GIL, and
        // destruction in reverse order gives it back before the GIL is taken again. With the order
        // swapped, a thread holding the GIL and waiting for the mutex could deadlock with the one
        // rendering.
        std::unique_lock<std::mutex> hold;
        if (busy != nullptr)
            hold = std::unique_lock<std::mutex>(*busy);
        render<Sample>(processor, in, in + frames, out, out + frames, frames, rate, changes);
    }
    return output;
}

py::array processAny(Processor& processor, const py::array& block, float rate,
                     const std::vector<Change>& changes, std::mutex* busy) {
    // Must come before processPlanar, which reads shape(1) and addresses two rows without checking
    // again.
    if (block.ndim() != 2 || block.shape(0) != 2)
        throw InputError("a planar block has shape (2, frames)");
    // Compares dtype objects by identity, so a float64 array in foreign byte order matches neither
    // branch and ends in the TypeError below.
    if (block.dtype().is(py::dtype::of<double>()))
        return processPlanar<double>(processor, block, rate, changes, busy);
    if (block.dtype().is(py::dtype::of<float>()))
        return processPlanar<float>(processor, block, rate, changes, busy);
    throw py::type_error("audio must be float32 or float64");
}

std::string displayText(std::int32_t index, float value) {
    const auto text = parameterDisplay(index, value);
    return std::string(text.data());
}

// Resolves the preset argument of a whole-signal call: None gives the defaults, a str a factory
// preset, and bytes a saved state laid over the defaults.
ParameterValues valuesFrom(const py::object& preset) {
    ParameterValues values = defaultParameterValues();
    if (preset.is_none())
        return values;
    if (py::isinstance<py::str>(preset))
        return factoryPresetValues(preset.cast<std::string>());
    if (py::isinstance<py::bytes>(preset)) {
        // The copy carries its length, so zero bytes inside a state survive (a value of 0.0f is
        // four of them). It outlives the span, which is only read during the call.
        const std::string bytes = py::bytes(preset).cast<std::string>();
        return stateValues({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()},
                           values);
    }
    throw py::type_error("a preset is a factory preset's name or slug (str) or the bytes of a "
                         "state or an .fxp file");
}

// A streaming processor: its own noise counters, one rate, the parameters
// between blocks. One block at a time: a second thread waits for the first.
class Stream {
  public:
    explicit Stream(double sampleRate)
        : rate(checkedRate(sampleRate)), processor(NoiseCounters::ownPerInstance) {}

    double sampleRate() const { return rate; }
    py::array process(const py::array& block, const std::vector<ChangeTuple>& given) {
        // All changes are converted before rendering starts, so a bad one leaves the stream as it
        // was. A block that is not 2-D counts as 0 frames here: its changes are refused as out of
        // range, and without changes processAny reports the shape.
        const std::vector<Change> changes =
            changesFrom(given, block.ndim() == 2 ? block.shape(1) : 0);
        return processAny(processor, block, rate, changes, &busy);
    }
    double get(const std::string& name) const { return processor.parameter(parameterIndex(name)); }
    // Name and value are both checked before the processor is touched. The model receives the
    // nearest float, so 0.1 arrives as about 0.1000000015.
    void set(const std::string& name, double value) {
        const std::int32_t index = parameterIndex(name);
        processor.setParameter(index, checkedValue(index, value));
    }
    void setText(const std::string& name, const std::string& text) {
        const std::int32_t index = parameterIndex(name);
        const std::optional<float> value = parameterFromText(index, text);
        // Text that does not parse leaves the parameter unchanged. The message gives the Python
        // name, even when the caller used a symbol or an index.
        if (!value)
            throw InputError("'" + text + "' is no value for parameter " +
                             kPythonParameterNames[static_cast<std::size_t>(index)]);
        processor.setParameter(index, *value);
    }
    std::string display(const std::string& name) const {
        const std::int32_t index = parameterIndex(name);
        return displayText(index, processor.parameter(index));
    }
    py::bytes state() const {
        const StateChunk chunk = encodeState(processor.parameters());
        return py::bytes(reinterpret_cast<const char*>(chunk.data()), chunk.size());
    }
    void setState(const py::object& bytes) {
        // Caught ahead of the general bytes check only to point the caller to load_preset.
        if (py::isinstance<py::str>(bytes))
            throw py::type_error("a state is bytes (use load_preset for a preset's name)");
        processor.setParameters(valuesFromState(bytes));
    }
    void loadPreset(const py::object& preset) {
        // valuesFrom would read None as the defaults and silently overwrite the stream's
        // parameters, so it is refused first.
        if (preset.is_none())
            throw py::type_error("load_preset needs a preset's name or slug, or state bytes");
        // Bytes bypass valuesFrom because it decodes over the defaults, whereas a stream decodes
        // over its current parameters. Decoding finishes before setParameters, so refused bytes
        // change nothing.
        processor.setParameters(py::isinstance<py::str>(preset) ? valuesFrom(preset)
                                                                : valuesFromState(preset));
    }
    void reset() {
        // Waits for a block in progress, so the history is not cleared in the middle of a render.
        const std::lock_guard<std::mutex> hold(busy);
        processor.reset();
    }

  private:
    ParameterValues valuesFromState(const py::object& bytes) const {
        // Only real bytes objects pass; a bytearray gets the TypeError too.
        if (!py::isinstance<py::bytes>(bytes))
            throw py::type_error("a state is bytes");
        const std::string data = py::bytes(bytes).cast<std::string>();
        return stateValues({reinterpret_cast<const std::uint8_t*>(data.data()), data.size()},
                           processor.parameters());
    }

    // Declared before the processor and so initialised first: a refused rate throws before any
    // processor is built.
    float rate;
    Processor processor;
    std::mutex busy;
};

// Layers the values: preset first, then settings in order, then timed changes during the render.
// With strength set to 0.2 and again to 0.4, the signal starts at 0.4, and a change at frame 480
// takes over from there.
py::array processWhole(const py::array& planar, double sampleRate, const py::object& preset,
                       const std::vector<std::pair<std::string, double>>& settings,
                       const std::vector<ChangeTuple>& given) {
    const float rate = checkedRate(sampleRate);
    ParameterValues values = valuesFrom(preset);
    for (const auto& [name, value] : settings) {
        const std::int32_t index = parameterIndex(name);
        values[static_cast<std::size_t>(index)] = checkedValue(index, value);
    }
    const std::vector<Change> changes =
        changesFrom(given, planar.ndim() == 2 ? planar.shape(1) : 0);
    Processor processor(NoiseCounters::ownPerInstance);
    processor.setParameters(values);
    // No mutex is needed, since this processor is local to the call.
    return processAny(processor, planar, rate, changes, nullptr);
}

} // namespace

} // namespace mellix::python

PYBIND11_MODULE(_mellix, m) {
    using namespace mellix;
    using namespace mellix::python;
    m.doc() = "Mellix, the stereo softening effect: the binding under the mellix package";
    // Makes InputError a subclass of ValueError in Python, so callers can catch either. The
    // py::type_error throws arrive as TypeError instead.
    py::register_exception<InputError>(m, "InputError", PyExc_ValueError);
    m.attr("version") = kVersionString;
    m.attr("effect_name") = kEffectName;
    m.attr("vendor") = kVendorString;
    m.attr("state_size") = kChunkSize;

    py::list parameters;
    for (std::size_t i = 0; i < kParameters.size(); ++i) {
        const ParameterInfo& p = kParameters[i];
        py::dict row;
        // Pairs two tables by position, so kPythonParameterNames must keep the order of
        // kParameters.
        row["python_name"] = kPythonParameterNames[i];
        row["name"] = p.name;
        row["symbol"] = p.symbol;
        row["comment"] = p.comment;
        row["minimum"] = p.minimum;
        row["maximum"] = p.maximum;
        row["default"] = p.defaultValue;
        parameters.append(row);
    }
    m.attr("parameters") = parameters;
    py::list presets;
    // Each preset becomes (name, slug, values), the values in parameter index order. The three are
    // written out by hand, so a further parameter has to be added here as well.
    for (const FactoryPreset& p : kFactoryPresets)
        presets.append(
            py::make_tuple(p.name, p.slug, py::make_tuple(p.values[0], p.values[1], p.values[2])));
    m.attr("presets") = presets;

    // No argument has a default here, so the caller must supply all five, with None standing for
    // no preset.
    m.def("process_planar", &processWhole, py::arg("planar"), py::arg("sample_rate"),
          py::arg("preset"), py::arg("settings"), py::arg("changes"));
    m.def(
        "display",
        [](const std::string& name, double value) {
            // Needs no Stream, yet applies the same name and range checks as setting the value
            // would.
            const std::int32_t index = parameterIndex(name);
            return displayText(index, checkedValue(index, value));
        },
        py::arg("name"), py::arg("value"));
    m.def("parameter_index", &parameterIndex, py::arg("name"));

    // These methods are entered with the GIL held; only processPlanar releases it, around the
    // render. Assigning to state runs setState, so it can raise like a method call.
    py::class_<Stream>(m, "Stream")
        .def(py::init<double>(), py::arg("sample_rate"))
        .def_property_readonly("sample_rate", &Stream::sampleRate)
        .def("process_planar", &Stream::process, py::arg("planar"), py::arg("changes"))
        .def("get", &Stream::get, py::arg("name"))
        .def("set", &Stream::set, py::arg("name"), py::arg("value"))
        .def("set_text", &Stream::setText, py::arg("name"), py::arg("text"))
        .def("display", &Stream::display, py::arg("name"))
        .def_property("state", &Stream::state, &Stream::setState)
        .def("load_preset", &Stream::loadPreset, py::arg("preset"))
        .def("reset", &Stream::reset);
}
