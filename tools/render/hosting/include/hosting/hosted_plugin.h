// One loaded plug-in instance as the renderer sees it, whatever format it
// is built in: its parameters (normalised 0..1), its state, its processing,
// and what it says about itself. openPlugin picks the format from what the
// user named; nothing outside hosting/ knows which one it got.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace mellix::render {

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

// Which of the plug-in's state a preset holds: its current program, or all.
enum class StateScope { Program, Bank };

class HostedPlugin {
  public:
    virtual ~HostedPlugin() = default;
    HostedPlugin(const HostedPlugin&) = delete;
    HostedPlugin& operator=(const HostedPlugin&) = delete;

    // The path or URI it was opened from, as given.
    const std::string& location() const { return where; }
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

    // State and programs, as .fxp and .fxb files carry them. A plug-in that
    // keeps no chunk is saved and restored as its parameter values.
    virtual bool keepsStateChunk() const = 0;
    virtual std::vector<std::uint8_t> state(StateScope scope) const = 0;
    virtual void setState(std::span<const std::uint8_t> bytes, StateScope scope) = 0;
    // The id and version a preset file for this plug-in carries; an id of 0
    // when the plug-in has none, so that no preset file is its.
    virtual std::int32_t presetId() const = 0;
    virtual std::int32_t presetVersion() const = 0;
    virtual int numPrograms() const = 0;
    virtual int currentProgram() const = 0;
    virtual void setProgram(int program) = 0;
    virtual std::string programName() const = 0;
    virtual void setProgramName(const std::string& name) = 0;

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

// Opens `where`: a directory named *.vst3 (a VST3 bundle), another directory
// (an LV2 bundle), a URI such as urn:... (an LV2 plug-in found on LV2_PATH or
// the default LV2 folders), a .clap file (a CLAP module), otherwise a VST 2.4
// library. Throws RenderError with one clear message.
std::unique_ptr<HostedPlugin> openPlugin(const std::string& where);

// A preset id as text: "'mell' (0x6D656C6C)", or "'????'" when unprintable.
std::string presetIdText(std::int32_t id);

} // namespace mellix::render
