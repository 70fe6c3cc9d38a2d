// One loaded plug-in instance as a program of ours sees it, whatever format
// it is built in: what it says about itself, its parameters (normalised
// 0..1) with their texts, its state as bytes, and its processing in float
// and double with parameter changes inside a block. What only one format
// has (VST 2.4's programs) is reached through an interface of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace mellix::hosting {

// One line of --info: "key: value".
struct InfoLine {
    std::string key;
    std::string value;
};

// A titled list after the parameters in --info (e.g. the capabilities asked).
struct InfoSection {
    std::string title;
    std::vector<InfoLine> rows;
};

struct PluginIdentity {
    std::vector<InfoLine> lines;       // shown before the parameters, in order
    std::vector<InfoSection> sections; // shown after them
};

class ProgramBank;

enum class PluginFormat { Vst2, Vst3, Clap, Lv2 };

class HostedPlugin {
  public:
    virtual ~HostedPlugin() = default;
    HostedPlugin(const HostedPlugin&) = delete;
    HostedPlugin& operator=(const HostedPlugin&) = delete;

    // The path or URI it was opened from, as given.
    const std::string& location() const { return where; }
    virtual PluginFormat format() const = 0;
    // The id its format knows it by: the VST3 class id (32 hex digits), the
    // CLAP plug-in id, the LV2 URI, the VST 2.4 unique id as four characters.
    virtual std::string pluginId() const = 0;
    // The effect's own name, e.g. for a plot's title.
    virtual std::string name() const = 0;
    virtual PluginIdentity identity() const = 0;
    virtual int numInputs() const = 0;
    virtual int numOutputs() const = 0;

    // Parameters, by index, with normalised values 0..1.
    virtual int numParameters() const = 0;
    virtual std::string parameterName(int index) const = 0;
    // A stable machine name: LV2's port symbol; for formats without one, the
    // name's letters and digits in lower case ("Dry/Wet": "drywet").
    virtual std::string parameterSymbol(int index) const;
    virtual std::string parameterLabel(int index) const = 0;
    virtual std::string parameterDisplay(int index) const = 0;
    virtual float parameter(int index) const = 0;
    // Takes effect from the next processed frame.
    virtual void setParameter(int index, float value) = 0;

    // The plug-in's own state, whole; a plug-in that keeps none (LV2 here,
    // a VST 2.4 plug-in without chunks) answers false, and its state is
    // its parameter values.
    virtual bool keepsState() const = 0;
    virtual std::vector<std::uint8_t> state() const = 0;
    // Throws HostError when the plug-in refuses the bytes.
    virtual void setState(std::span<const std::uint8_t> bytes) = 0;
    // VST 2.4's programs, or null for a format without them.
    virtual ProgramBank* programs() { return nullptr; }
    const ProgramBank* programs() const { return const_cast<HostedPlugin*>(this)->programs(); }

    // Processing. start() makes the instance ready for blocks of up to
    // `maxBlock` frames and counts frames from 0 again; stop() ends it.
    // Empty when the 64-bit (or the 32-bit) path is there, else why not,
    // as the end of a sentence beginning with the plug-in's name.
    virtual std::string missingPath(bool doublePrecision) const = 0;
    bool supportsDouble() const { return missingPath(true).empty(); }
    void start(double sampleRate, int maxBlock, bool doublePrecision);
    void stop();

    // Sets a parameter from `frame` on, counting the frames processed since
    // start(). The plug-in takes parameters once per block, so process()
    // splits its block there. Changes are kept in the order given, and one
    // at a frame already passed applies before the next frame.
    void setParameterAt(std::int64_t frame, int index, float value);

    // One block of `frames` (at most maxBlock), non-interleaved channels.
    void process(float** inputs, float** outputs, int frames);
    void process(double** inputs, double** outputs, int frames);

  protected:
    explicit HostedPlugin(std::string location) : where(std::move(location)) {}

    virtual void startProcessing(double sampleRate, int maxBlock, bool doublePrecision) = 0;
    virtual void stopProcessing() = 0;
    virtual void processBlock(float** inputs, float** outputs, int frames) = 0;
    virtual void processBlock(double** inputs, double** outputs, int frames) = 0;

    // A format that takes parameter changes inside a block (CLAP's timed
    // events) says so, and then gets every block whole, with the changes
    // that fall in it (frames counted from the block's start, in order).
    struct BlockChange {
        int frame;
        int index;
        float value;
    };
    virtual bool takesChangesInBlock() const { return false; }
    virtual void processWithChanges(float**, float**, int, std::span<const BlockChange>) {}
    virtual void processWithChanges(double**, double**, int, std::span<const BlockChange>) {}

  private:
    struct Change {
        std::int64_t frame;
        int index;
        float value;
    };
    template <typename Sample>
    void split(Sample** inputs, Sample** outputs, int frames, std::vector<Sample*>& in,
               std::vector<Sample*>& out);
    template <typename Sample> void passChanges(Sample** inputs, Sample** outputs, int frames);

    std::string where;
    std::vector<Change> scheduled; // by frame, then in the order given
    std::size_t nextScheduled = 0;
    std::int64_t position = 0;
    std::vector<float*> floatIn, floatOut;
    std::vector<double*> doubleIn, doubleOut;
    std::vector<BlockChange> blockChanges; // sized at start(), for passChanges
};

// An id as its four characters and in hex: "'mell' (0x6D656C6C)", or
// "'????'" when unprintable.
std::string fourCharText(std::int32_t id);

} // namespace mellix::hosting
