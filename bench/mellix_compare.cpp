// Two builds of Mellix in one process, timed in turn: each build's VST 2.4
// library is loaded by path (dlopen with RTLD_LOCAL, so the two copies keep
// their own code and state), every case gets one instance of each, and the
// rounds alternate between them, so that whatever else the machine does
// falls on both alike. Prints min and median ns per stereo frame of each
// build and their ratio; the extreme block (alternating +-1e30) against
// music in the same build; and, with an LV2 bundle and a peer plug-in's
// URI, Mellix and the peer through one lilv host loop. bench/compare-builds
// runs it; `--write-music FILE SECONDS` writes the music material as a
// float WAV file for the renderer's timing.
#include "bench_cases.h"
#include "test_material.h"

#include "abi/bytes/byte_order.h"
#include "hosting/vst2/instance.h"
#include "hosting/vst2/vst2_module.h"

#if MELLIX_COMPARE_LV2
#include "hosting/common/host_error.h"
#include "hosting/lv2/lv2_plugin.h"
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace mellix::bench {

namespace {

using Clock = std::chrono::steady_clock;
// The material, the VST sample rate, the LV2 start and the case names take the rate from here, but
// the WAV header fields in writeMusic and several printed headings spell out 44100 or 44.1 kHz by
// hand and must change with it.
constexpr double kRate = 44100.0;
constexpr int kBlock = 512;

// Holds either of two modes: a non-empty musicFile makes main write the WAV file and stop,
// otherwise the two paths drive a comparison. The defaults for rounds and seconds are repeated in
// the usage text.
struct Options {
    std::string oldPath;
    std::string newPath;
    int rounds = 7;
    double seconds = 0.2;  // each measurement, each side
    std::string lv2Bundle; // Mellix's LV2 bundle, for the peer comparison
    std::string peerUri;
    std::string musicFile; // --write-music
    double musicSeconds = 0.0;
};

void usage(FILE* to) {
    std::fprintf(
        to, "usage: mellix_compare [--rounds N] [--seconds S] [--lv2 BUNDLE --peer URI]\n"
            "                      OLD_Mellix.so NEW_Mellix.so\n"
            "       mellix_compare --write-music FILE SECONDS\n"
            "Times two builds' VST 2.4 libraries alternately in one process (N rounds,\n"
            "default 7; S seconds a measurement, default 0.2); with --lv2 and --peer, also\n"
            "Mellix's LV2 bundle and the LV2 plug-in URI through one lilv host loop.\n"
            "--write-music writes the music material (44.1 kHz) as a float stereo WAV file.\n");
}

// Min and median of one side's measurements, in ns per frame.
struct Timings {
    // One entry per round, added by runRounds. While it is empty, min and median give NaN, which
    // verdict prints as n/a.
    std::vector<double> ns;
    double min() const {
        return ns.empty() ? std::nan("") : *std::min_element(ns.begin(), ns.end());
    }
    double median() const {
        if (ns.empty())
            return std::nan("");
        // Sorts a copy, so the measurements keep their round order and the method can stay const.
        std::vector<double> sorted = ns;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t mid = sorted.size() / 2;
        // An even count averages the two middle values: 3, 1, 2, 10 sorts to 1, 2, 3, 10, mid is
        // 2, and the result is (2 + 3) / 2 = 2.5.
        return sorted.size() % 2 == 1 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2.0;
    }
};

// One plug-in instance fed its material block by block, wrapping at the
// material's end.
class Player {
  public:
    explicit Player(int blockFrames) : block(blockFrames) {}
    virtual ~Player() = default;
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Time per frame of `blocks` blocks.
    double time(std::size_t blocks) {
        // The clock is read once before and once after the whole loop, so its own cost is spread
        // over the blocks. The virtual call and the position step are inside the timed span, the
        // same for both sides of a comparison.
        const auto start = Clock::now();
        for (std::size_t i = 0; i < blocks; ++i) {
            processAt(pos);
            // The wrap test is an equality, so kMaterialFrames has to be a multiple of the block
            // size. Otherwise pos would step past the end without being reset and processAt would
            // index outside the material.
            pos += static_cast<std::size_t>(block);
            if (pos == kMaterialFrames)
                pos = 0;
        }
        const std::chrono::duration<double, std::nano> spent = Clock::now() - start;
        // `blocks` must be at least 1 or this divides by zero; calibrate keeps its count at 1 or
        // more for that reason.
        return spent.count() / static_cast<double>(blocks * static_cast<std::size_t>(block));
    }
    // One pass over the whole material: the stages settle, and the pass
    // tells how long a block takes.
    double warmUp() { return time(kMaterialFrames / static_cast<std::size_t>(block)); }
    int blockFrames() const { return block; }

  protected:
    // Runs one block of blockFrames() frames beginning at index `frame`. It is called inside the
    // timed loop, so anything added to an override counts as plug-in time.
    virtual void processAt(std::size_t frame) = 0;

  private:
    int block;
    // Kept between calls, so a round resumes where the last one stopped. Both sides of a
    // Comparison run the same number of blocks, so they meet the same stretch of material in the
    // same round.
    std::size_t pos = 0;
};

// Sample sets the type of the material, the output buffers and the pointers handed to process, so
// the float and double cases share this one class.
template <typename Sample> class Vst2Player final : public Player {
  public:
    // The material is held by reference and must outlive the player; material() meets this by
    // keeping its signals in static storage. If the module yields no instance, the constructor
    // returns early and the object tests false.
    Vst2Player(const hosting::vst2::Vst2Module& module, const test::Stereo<Sample>& material,
               float strength, int blockFrames)
        : Player(blockFrames), fx(module.entry()), in(material), outLeft(kMaterialFrames),
          outRight(kMaterialFrames) {
        if (!fx)
            return;
        // Rate and block size are set while the plug-in is still switched off, as VST 2.4 expects;
        // effMainsChanged with value 1 then turns processing on. A new setup step that affects
        // either belongs before that call.
        fx.dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(kRate));
        fx.dispatch(effSetBlockSize, 0, blockFrames);
        fx.setParameter(0, strength); // the strength
        fx.dispatch(effMainsChanged, 0, 1);
    }
    // The template vst2Player tests this right after construction and hands out nullptr instead of
    // a player that has no instance.
    explicit operator bool() const { return static_cast<bool>(fx); }

  protected:
    void processAt(std::size_t frame) override {
        fx.process(&in.left[frame], &in.right[frame], &outLeft[frame], &outRight[frame],
                   static_cast<VstInt32>(blockFrames()));
    }

  private:
    hosting::vst2::Instance fx;
    const test::Stereo<Sample>& in;
    // As long as the whole material, not one block, so a block is written at the same offset it is
    // read from and the output indices stay in range whenever the input indices do.
    std::vector<Sample> outLeft, outRight;
};

#if MELLIX_COMPARE_LV2
// An LV2 plug-in through our lilv host (hosting/lv2), 32-bit float.
class Lv2Player final : public Player {
  public:
    // Takes ownership of the plug-in, which must not be null because the body starts it at once.
    // Parameters have to be set beforehand, since the Player interface offers no way to reach them
    // later.
    Lv2Player(std::unique_ptr<hosting::lv2::Lv2Plugin> plugin, const test::Stereo<float>& material,
              int blockFrames)
        : Player(blockFrames), fx(std::move(plugin)), in(material), outLeft(kMaterialFrames),
          outRight(kMaterialFrames) {
        fx->start(kRate, blockFrames, false);
    }
    // The body runs before the members are destroyed, so the plug-in is stopped while it still
    // exists and its buffers are still allocated.
    ~Lv2Player() override { fx->stop(); }

  protected:
    void processAt(std::size_t frame) override {
        // The cast drops const to fit the array of plain float pointers. The same music signal
        // feeds the other LV2 player and the VST float cases, so nothing behind this call may
        // write to its inputs.
        float* inputs[2] = {const_cast<float*>(&in.left[frame]),
                            const_cast<float*>(&in.right[frame])};
        float* outputs[2] = {&outLeft[frame], &outRight[frame]};
        fx->process(inputs, outputs, blockFrames());
    }

  private:
    std::unique_ptr<hosting::lv2::Lv2Plugin> fx;
    const test::Stereo<float>& in;
    std::vector<float> outLeft, outRight;
};
#endif

// Can be moved but not copied, because it owns its player; Comparison inherits that, hence the
// std::move when run stores a case.
struct Side {
    std::string label;
    std::unique_ptr<Player> player;
    Timings timings;
};

// Decides where printResults shows a case. Builds and Worst both appear in the old/new table,
// Worst also gets a ratio to its music case, and Peer has a section of its own.
enum class Kind { Builds, Worst, Peer };

// One case: two sides (old and new build, or Mellix and the peer), each
// measured over the same number of blocks in every round.
struct Comparison {
    // Doubles as the lookup key of find, so for build cases it has to be exactly what
    // processingName returns for the same arguments. The peer case is found by its kind and may
    // carry free text.
    std::string name;
    Kind kind;
    std::string reference; // Worst: the music case of the same path
    Side first, second;
    // Set by calibrate and shared by both sides, so their times cover equal work.
    std::size_t blocks = 1;
};

// The materials, made once and kept for the whole run.
template <typename Sample> const test::Stereo<Sample>& material(Material m) {
    // There is one such list per Sample type. The signals sit behind unique_ptr so that their
    // addresses hold when the vector grows; players keep references to them for the whole run.
    static std::vector<std::pair<Material, std::unique_ptr<test::Stereo<Sample>>>> made;
    for (const auto& [which, signal] : made)
        if (which == m)
            return *signal;
    // Built at the first request for this material, while the cases are being set up, so
    // generating a signal falls outside the timed loops. The third argument is true for double and
    // false for float.
    made.emplace_back(
        m, std::make_unique<test::Stereo<Sample>>(
               makeMaterial(m, kRate, sizeof(Sample) == sizeof(double)).template as<Sample>()));
    return *made.back().second;
}

// `path` both names the case and picks the sample type, while strengthName is the text used in the
// name and strength the value sent to the plug-in. The two strength fields must be kept in
// agreement by hand.
struct BuildCase {
    const char* path;
    const char* strengthName;
    float strength;
    Material material;
    int block;
    Kind kind;
};

// A Worst row needs a Music row with the same path, strength 1 and kBlock frames; without it
// printResults drops the row from the hostile-input section. The float Music and Extreme rows at
// strength 1 also feed the targets, which look them up by name.
const BuildCase kBuildCases[] = {
    {"float", "1", 1.0f, Material::Music, kBlock, Kind::Builds},
    {"float", "0", 0.0f, Material::Music, kBlock, Kind::Builds},
    {"float", "1", 1.0f, Material::Silence, kBlock, Kind::Builds},
    {"float", "1", 1.0f, Material::Music, 32, Kind::Builds},
    {"double", "1", 1.0f, Material::Music, kBlock, Kind::Builds},
    {"double", "0", 0.0f, Material::Music, kBlock, Kind::Builds},
    {"float", "1", 1.0f, Material::Extreme, kBlock, Kind::Worst},
    {"double", "1", 1.0f, Material::Extreme, kBlock, Kind::Worst},
    {"float", "1", 1.0f, Material::HugeNoise, kBlock, Kind::Worst},
};

// Returns nullptr when the module gives no instance, so callers have a single test for failure.
// Returning the derived pointer as a Player pointer is sound because Player has a virtual
// destructor.
template <typename Sample>
std::unique_ptr<Player> vst2Player(const hosting::vst2::Vst2Module& module, const BuildCase& c) {
    auto player = std::make_unique<Vst2Player<Sample>>(module, material<Sample>(c.material),
                                                       c.strength, c.block);
    if (!*player)
        return nullptr;
    return player;
}

// Turns the run-time path into a compile-time sample type. The text is compared through
// std::string, since comparing two char pointers would compare addresses; a path other than
// "double" gets the float player.
std::unique_ptr<Player> vst2Player(const hosting::vst2::Vst2Module& module, const BuildCase& c) {
    return std::string(c.path) == "double" ? vst2Player<double>(module, c)
                                           : vst2Player<float>(module, c);
}

// Returns true on failure, after printing the reason. A library that loads but has no entry point
// counts as a failure too, because no instance could be made from it.
bool loadFailed(const hosting::vst2::Vst2Module& module, const std::string& path) {
    if (!module.loaded()) {
        std::fprintf(stderr, "mellix_compare: cannot load %s: %s\n", path.c_str(),
                     module.error().c_str());
        return true;
    }
    if (module.entry() == nullptr) {
        std::fprintf(stderr, "mellix_compare: %s exports no VST 2.4 entry point\n", path.c_str());
        return true;
    }
    return false;
}

// Warms both sides up and picks the blocks a measurement takes: about
// `seconds` on the slower side.
void calibrate(Comparison& c, double seconds) {
    const double slower = std::max(c.first.player->warmUp(), c.second.player->warmUp());
    // Works from the slower side so that neither measurement falls much short of `seconds`. At 20
    // ns per frame and 512 frames a block takes 10240 ns, so 0.2 s gives 2e8 / 10240, cut to 19531
    // blocks. Both players of a case have the same block size, so asking the first is enough.
    const double blockNs = slower * c.first.player->blockFrames();
    // A block longer than the requested time would give 0, which the lower bound raises to one
    // block.
    c.blocks = std::max<std::size_t>(1, static_cast<std::size_t>(seconds * 1e9 / blockNs));
}

// Every round measures every case once on each side, the side that goes
// first changing from round to round.
void runRounds(std::vector<Comparison>& cases, int rounds) {
    for (int round = 0; round < rounds; ++round) {
        for (Comparison& c : cases) {
            // Even rounds start with the first side, odd rounds with the second. With the default
            // 7 rounds the first side leads four times and the second three, so the effect of
            // going first largely evens out.
            Side& a = round % 2 == 0 ? c.first : c.second;
            Side& b = round % 2 == 0 ? c.second : c.first;
            a.timings.ns.push_back(a.player->time(c.blocks));
            b.timings.ns.push_back(b.player->time(c.blocks));
        }
        // Progress goes to stderr, which keeps the report on stdout free of it.
        std::fprintf(stderr, "mellix_compare: round %d of %d done\n", round + 1, rounds);
    }
}

// Returns a pointer into the vector, valid as long as the vector is not changed, or nullptr if no
// case has that name. printResults uses it after the last case has been added.
const Comparison* find(const std::vector<Comparison>& cases, const std::string& name) {
    for (const Comparison& c : cases)
        if (c.name == name)
            return &c;
    return nullptr;
}

// `relation` and `target` are just printed; the caller makes the comparison and passes it as
// `met`, so the three must be kept consistent at each call. NaN is tested first because a
// comparison with it is false and would print as MISSED.
void verdict(const char* what, double measured, const char* relation, double target, bool met) {
    if (std::isnan(measured)) {
        std::printf("  %-52s     n/a  (target %s %.2f)  not measured\n", what, relation, target);
        return;
    }
    std::printf("  %-52s %7.3f  (target %s %.2f)  %s\n", what, measured, relation, target,
                met ? "met" : "MISSED");
}

void printResults(const std::vector<Comparison>& cases, const Options& o) {
    std::printf("Builds alternating in one process, %d rounds, ns per stereo frame at 44.1 kHz\n",
                o.rounds);
    std::printf("  old: %s\n  new: %s\n\n", o.oldPath.c_str(), o.newPath.c_str());
    std::printf("%-32s %9s %9s %9s %9s %9s %9s\n", "case", "old min", "old med", "new min",
                "new med", "new/old", "(mins)");
    for (const Comparison& c : cases) {
        if (c.kind == Kind::Peer)
            continue;
        const Timings& o1 = c.first.timings;
        const Timings& n1 = c.second.timings;
        // Both ratios are new over old, medians first and then mins, so below 1 means the new
        // build is faster: medians of 40 and 18 ns print as 0.450.
        std::printf("%-32s %9.2f %9.2f %9.2f %9.2f %9.3f %9.3f\n", c.name.c_str(), o1.min(),
                    o1.median(), n1.min(), n1.median(), n1.median() / o1.median(),
                    n1.min() / o1.min());
    }

    std::printf("\nHostile input (alternating +-1e30, or noise at 1e30; strength 1) / music, same "
                "build (medians)\n");
    std::printf("%-32s %9s %9s\n", "case", "old", "new");
    for (const Comparison& c : cases) {
        if (c.kind != Kind::Worst)
            continue;
        const Comparison* music = find(cases, c.reference);
        if (music == nullptr)
            continue;
        // Each build is divided by its own music time, so the columns show how much hostile input
        // slows that build, whatever the two builds' speeds are against each other.
        std::printf("%-32s %9.3f %9.3f\n", c.name.c_str(),
                    c.first.timings.median() / music->first.timings.median(),
                    c.second.timings.median() / music->second.timings.median());
    }

    // Stays null without a peer comparison, and then both the LV2 section and its target are left
    // out. run adds at most one such case.
    const Comparison* peer = nullptr;
    for (const Comparison& c : cases)
        if (c.kind == Kind::Peer)
            peer = &c;
    if (peer != nullptr) {
        std::printf("\nLV2 through one lilv host loop (%s), ns per stereo frame\n",
                    peer->name.c_str());
        // The labels contain a path and a URI of unknown length, so the column is sized to the
        // longer one. The `*` in the format reads an int, hence the cast.
        const int width =
            static_cast<int>(std::max(peer->first.label.size(), peer->second.label.size()));
        std::printf("%-*s %9s %9s\n", width, "plug-in", "min", "median");
        for (const Side* s : {&peer->first, &peer->second})
            std::printf("%-*s %9.2f %9.2f\n", width, s->label.c_str(), s->timings.min(),
                        s->timings.median());
        std::printf("%-*s %9.3f %9.3f\n", width, "Mellix / peer",
                    peer->first.timings.min() / peer->second.timings.min(),
                    peer->first.timings.median() / peer->second.timings.median());
    }

    std::printf("\nTargets (medians)\n");
    // Rebuilds the name run gave this case; the arguments must match a row of kBuildCases or the
    // target silently disappears from the output.
    const std::string main = processingName("float", "1", "music", kRate, kBlock);
    if (const Comparison* c = find(cases, main)) {
        const double r = c->second.timings.median() / c->first.timings.median();
        verdict("float, strength 1, music: new / old", r, "<=", 0.5, r <= 0.5);
    }
    if (const Comparison* c = find(cases, processingName("float", "1", "extreme", kRate, kBlock)))
        if (const Comparison* m = find(cases, main)) {
            // Both medians come from the new build. The old build's ratio is shown in the table
            // above but not held to a target.
            const double r = c->second.timings.median() / m->second.timings.median();
            verdict("float, strength 1, new build: extreme / music", r, "<=", 4.0, r <= 4.0);
        }
    if (peer != nullptr) {
        const double r = peer->first.timings.median() / peer->second.timings.median();
        verdict("LV2, music: Mellix (strength 1) / peer (defaults)", r, "<", 1.0, r < 1.0);
    }
    if (o.rounds < 5)
        std::printf("(fewer than 5 rounds: a smoke run, not a timing run)\n");
}

// The music material at 44.1 kHz, repeated for `seconds`, as a 32-bit
// float stereo WAV file.
int writeMusic(const std::string& path, double seconds) {
    const test::Stereo<float>& music = material<float>(Material::Music);
    // The fraction of a frame is cut off: 2.5 s gives 110250 frames, and at 8 bytes a frame 882000
    // bytes of data.
    const auto frames = static_cast<std::uint32_t>(seconds * kRate);
    const std::uint32_t dataBytes = frames * 8;
    unsigned char header[44] = {'R', 'I', 'F', 'F', 0,   0,   0,   0, 'W', 'A', 'V',
                                'E', 'f', 'm', 't', ' ', 0,   0,   0, 0,   0,   0,
                                0,   0,   0,   0,   0,   0,   0,   0, 0,   0,   0,
                                0,   0,   0,   'd', 'a', 't', 'a', 0, 0,   0,   0};
    // The RIFF size leaves out the first 8 bytes of the file, so the rest of the 44-byte header
    // adds 36: 882000 bytes of data are stored as 882036.
    abi::storeLittleEndian<std::uint32_t>(36 + dataBytes, header + 4);
    abi::storeLittleEndian<std::uint32_t>(16, header + 16);    // the fmt chunk's size
    abi::storeLittleEndian<std::uint16_t>(3, header + 20);     // IEEE float
    abi::storeLittleEndian<std::uint16_t>(2, header + 22);     // channels
    abi::storeLittleEndian<std::uint32_t>(44100, header + 24); // frames per second
    // Bytes per second: the frame rate times 8 bytes per frame.
    abi::storeLittleEndian<std::uint32_t>(44100 * 8, header + 28);
    abi::storeLittleEndian<std::uint16_t>(8, header + 32); // bytes per frame
    // Bits per sample; with 2 channels this has to agree with the 8 bytes per frame above.
    abi::storeLittleEndian<std::uint16_t>(32, header + 34);
    abi::storeLittleEndian<std::uint32_t>(dataBytes, header + 40);
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "mellix_compare: cannot write %s\n", path.c_str());
        return 1;
    }
    bool ok = std::fwrite(header, 1, sizeof header, out) == sizeof header;
    std::vector<unsigned char> bytes;
    for (std::size_t done = 0; done < frames && ok;) {
        // Each pass writes from the start of the material, up to its full length, and the last one
        // takes what remains. That is how a file longer than the material repeats it.
        const std::size_t n = std::min<std::size_t>(frames - done, kMaterialFrames);
        bytes.assign(n * 8, 0);
        for (std::size_t i = 0; i < n; ++i) {
            abi::storeLittleEndianFloat(music.left[i], &bytes[8 * i]);
            abi::storeLittleEndianFloat(music.right[i], &bytes[8 * i + 4]);
        }
        ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
        done += n;
    }
    // fclose stands first so that it runs even after a failed write. Its result counts because
    // buffered data may reach the disk only here, and a full disk can show up this late.
    ok = std::fclose(out) == 0 && ok;
    if (!ok)
        std::fprintf(stderr, "mellix_compare: cannot write %s\n", path.c_str());
    return ok ? 0 : 1;
}

// Returns false for a command line that cannot be run, upon which main prints the usage and exits
// with 2. Help exits from inside the loop.
bool parse(int argc, char** argv, Options& o) {
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that lacks its value fails its own test, falls through to the check for a
        // leading dash and is rejected there.
        const bool hasValue = i + 1 < argc;
        if (arg == "--rounds" && hasValue)
            o.rounds = std::atoi(argv[++i]);
        else if (arg == "--seconds" && hasValue)
            o.seconds = std::atof(argv[++i]);
        else if (arg == "--lv2" && hasValue)
            o.lv2Bundle = argv[++i];
        else if (arg == "--peer" && hasValue)
            o.peerUri = argv[++i];
        else if (arg == "--write-music" && i + 2 < argc) {
            o.musicFile = argv[++i];
            o.musicSeconds = std::atof(argv[++i]);
        } else if (arg == "-h" || arg == "--help") {
            usage(stdout);
            std::exit(0);
        } else if (!arg.empty() && arg[0] == '-')
            return false;
        else
            paths.push_back(arg);
    }
    // In this mode library paths are refused and the length must be positive. atof returns 0 for
    // text that is no number, so such a length is refused too.
    if (!o.musicFile.empty())
        return paths.empty() && o.musicSeconds > 0.0;
    // Written as a negation so that NaN seconds are refused as well. The last test demands --lv2
    // and --peer together or neither, which lets run look at peerUri alone.
    if (paths.size() != 2 || o.rounds < 1 || !(o.seconds > 0.0) ||
        o.lv2Bundle.empty() != o.peerUri.empty())
        return false;
    o.oldPath = paths[0];
    o.newPath = paths[1];
    return true;
}

int run(const Options& o) {
    // Both modules are declared before `cases` and so destroyed after it: the players and their
    // instances go while the module objects still exist. Keep this order.
    const hosting::vst2::Vst2Module oldBuild(o.oldPath);
    const hosting::vst2::Vst2Module newBuild(o.newPath);
    if (loadFailed(oldBuild, o.oldPath) || loadFailed(newBuild, o.newPath))
        return 1;

    std::vector<Comparison> cases;
    cases.reserve(std::size(kBuildCases) + 1);
    for (const BuildCase& b : kBuildCases) {
        // The reference is filled in for all rows, with strength 1 and kBlock whatever the row
        // uses, but is read for Worst cases alone.
        Comparison c{
            processingName(b.path, b.strengthName, materialName(b.material), kRate, b.block),
            b.kind,
            processingName(b.path, "1", "music", kRate, kBlock),
            {"old", vst2Player(oldBuild, b), {}},
            {"new", vst2Player(newBuild, b), {}}};
        // Checked before anything is timed, so a build that cannot make an instance ends the run
        // at once and calibrate can use both players without a null test.
        if (!c.first.player || !c.second.player) {
            std::fprintf(stderr, "mellix_compare: no instance for %s\n", c.name.c_str());
            return 1;
        }
        cases.push_back(std::move(c));
    }

    if (!o.peerUri.empty()) {
#if MELLIX_COMPARE_LV2
        try {
            // Here true goes with a bundle path and, for the peer below, false with a URI.
            auto mellix = std::make_unique<hosting::lv2::Lv2Plugin>(o.lv2Bundle, true);
            // The port is looked up by symbol, so its index may differ between bundles. If it
            // stays -1 the run ends with an error, since timing at an unknown strength would make
            // the comparison meaningless.
            int strength = -1;
            for (int i = 0; i < mellix->numParameters(); ++i)
                if (mellix->parameterSymbol(i) == "mellix")
                    strength = i;
            if (strength < 0)
                throw hosting::HostError(o.lv2Bundle + " has no strength port (symbol mellix)");
            mellix->setParameter(strength, 1.0f);
            auto peer = std::make_unique<hosting::lv2::Lv2Plugin>(o.peerUri, false);
            const test::Stereo<float>& music = material<float>(Material::Music);
            // The rate and block size in this name are plain text and have to follow kRate and
            // kBlock.
            cases.push_back({"float, music, 44.1 kHz, 512-frame blocks",
                             Kind::Peer,
                             "",
                             {"Mellix (LV2, " + o.lv2Bundle + "), strength 1",
                              std::make_unique<Lv2Player>(std::move(mellix), music, kBlock),
                              {}},
                             {"peer (" + o.peerUri + "), defaults",
                              std::make_unique<Lv2Player>(std::move(peer), music, kBlock),
                              {}}});
        } catch (const hosting::HostError& e) {
            std::fprintf(stderr, "mellix_compare: %s\n", e.what());
            return 1;
        }
#else
        std::fprintf(stderr, "mellix_compare: built without the LV2 host\n");
        return 1;
#endif
    }

    // All cases are calibrated before the first round, so no warm-up falls between the
    // measurements and every player has run through its material by then.
    for (Comparison& c : cases)
        calibrate(c, o.seconds);
    runRounds(cases, o.rounds);
    printResults(cases, o);
    return 0;
}

} // namespace
} // namespace mellix::bench

// Exit codes: 2 for a bad command line, 1 when a library, instance, LV2 plug-in or output file
// fails, 0 otherwise. A missed target is only printed and leaves the code at 0.
int main(int argc, char** argv) {
    mellix::bench::Options options;
    if (!mellix::bench::parse(argc, argv, options)) {
        mellix::bench::usage(stderr);
        return 2;
    }
    if (!options.musicFile.empty())
        return mellix::bench::writeMusic(options.musicFile, options.musicSeconds);
    return mellix::bench::run(options);
}
