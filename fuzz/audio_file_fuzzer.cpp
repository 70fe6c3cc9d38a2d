// libFuzzer target: reading an audio file as the renderer reads its input,
// through AudioFileReader: the header checks, then every frame in blocks.
// The bytes are a file in memory, named by its descriptor. A file is either
// refused with a RenderError or yields exactly the frames it says it holds.
#include "finding_report.h"
#include "media/audio_file.h"
#include "render/render_error.h"

#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

using mellix::fuzz::finding;

int memoryFile() {
    static const int fd = memfd_create("fuzzed-audio", 0);
    if (fd < 0)
        finding("no memory file");
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = memoryFile();
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        finding("cannot fill the memory file");
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    try {
        mellix::render::AudioFileReader reader(path);
        if (reader.channels() < 1 || reader.channels() > 2 || reader.sampleRate() <= 0.0 ||
            reader.frames() < 1)
            finding("an input was accepted with no frames, rate or usable channels");
        std::vector<float> block(512 * static_cast<std::size_t>(reader.channels()));
        std::int64_t total = 0;
        // Bounded: a header may claim more frames than a fuzz input should cost.
        for (int i = 0; i < 4096; ++i) {
            const std::size_t n = reader.read(block.data(), 512);
            if (n == 0)
                break;
            total += static_cast<std::int64_t>(n);
        }
        // The reader refuses a file that ends early; one that gives more
        // than it said is only allowed where the length is an estimate.
        if (reader.lengthIsExact() && total < reader.frames() && total < 4096 * 512)
            finding("a file ended early without a refusal");
    } catch (const mellix::render::RenderError&) {
    }
    return 0;
}
