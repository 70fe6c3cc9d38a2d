/*
 * Builds the parameter queues once in the constructor, so that each process call only picks one
 * and passes it on.
 */
#include "vst3_instance.h"

namespace mellix::bench {

const test::vst3::Vst3Module& vst3Module() {
    // Initialised on the first call; threads arriving meanwhile wait for it and then share the
    // same module.
    static const test::vst3::Vst3Module module{test::vst3::vst3PluginPath()};
    return module;
}

Vst3Instance::Vst3Instance(double sampleRate, float strength, int changeEvery, int block)
    : plugin(vst3Module()) {
    if (!plugin)
        return;
    plugin.start(sampleRate, test::vst3::kSample32, block);
    first.add(0, 0, strength);
    first.add(1, 0, 1.0);
    first.add(2, 0, 1.0);
    if (changeEvery > 0) {
        changing = true;
        // With a block of 512 and changeEvery 128, offsets 0, 128, 256 and 384 get 1, 0.99, 1 and
        // 0.99.
        for (int offset = 0, n = 0; offset < block; offset += changeEvery, ++n)
            changes.add(1, offset, n % 2 == 0 ? 1.0 : 0.99);
    }
}

void Vst3Instance::process(const float* inLeft, const float* inRight, float* outLeft,
                           float* outRight, int frames) {
    // The first call sends only the initial values, even when changing is set; without changes,
    // later calls pass null.
    test::vst3::IParameterChanges* queues = nullptr;
    if (!started)
        queues = &first;
    else if (changing)
        queues = &changes;
    started = true;
    plugin.process<float>(inLeft, inRight, outLeft, outRight, frames, queues);
}

} // namespace mellix::bench
