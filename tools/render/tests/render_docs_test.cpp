// What README.md says the demo does, measured: each segment's level and peak
// change with the demo's settings, through a fresh model processor (the
// VST 2.4 build's float path) in blocks of 512 frames, as the README's table
// states them to 0.01 dB.
#include "app/demo_signal.h"
#include "model/processor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace mellix::render::test {
namespace {

// The demo's settings (tools/render/app/src/demo.cpp): Mellix 0.8, Output 0.5.
constexpr ParameterValues kDemoValues{0.8f, 0.5f, 1.0f};

// Reads the file whole, line ends included, so a table row can be searched for as plain text. A
// file that cannot be opened gives an empty string, and then every row is reported as lacking.
std::string readmeText() {
    std::ifstream in(MELLIX_README);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(DemoSegments, TheReadmeStatesWhatEachSegmentLoses) {
    const std::vector<double> demo = synthesizeDemo();
    // Samples are interleaved, left then right: frame i is demo[2i] and demo[2i + 1].
    const std::size_t frames = demo.size() / 2;
    std::vector<float> inL(frames), inR(frames), outL(frames), outR(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        inL[i] = static_cast<float>(demo[2 * i]);
        inR[i] = static_cast<float>(demo[2 * i + 1]);
    }
    // One processor takes the whole demo in order, so a segment is measured with whatever state
    // the earlier ones left.
    auto processor = std::make_unique<Processor>();
    processor->setParameters(kDemoValues);
    for (std::size_t start = 0; start < frames; start += 512) {
        // The last block is cut to what remains: 1000 frames would go as 512 and 488.
        const auto n = static_cast<std::int32_t>(std::min<std::size_t>(512, frames - start));
        processor->process(&inL[start], &inR[start], &outL[start], &outR[start], n,
                           static_cast<float>(kDemoSampleRate));
    }
    const std::string readme = readmeText();
    // The end of the segment before. Each must start there and the last must end at kDemoSeconds,
    // so no stretch goes unmeasured.
    double covered = 0.0;
    for (const DemoSegment& segment : kDemoSegments) {
        EXPECT_DOUBLE_EQ(segment.start, covered) << segment.name;
        covered = segment.end;
        // The end is exclusive, so a frame on a boundary counts only in the later segment.
        const auto from = static_cast<std::size_t>(segment.start * kDemoSampleRate);
        const auto to = static_cast<std::size_t>(segment.end * kDemoSampleRate);
        double inEnergy = 0.0, outEnergy = 0.0, inPeak = 0.0, outPeak = 0.0;
        for (std::size_t i = from; i < to; ++i) {
            inEnergy += double(inL[i]) * inL[i] + double(inR[i]) * inR[i];
            outEnergy += double(outL[i]) * outL[i] + double(outR[i]) * outR[i];
            inPeak = std::max({inPeak, std::fabs(double(inL[i])), std::fabs(double(inR[i]))});
            outPeak = std::max({outPeak, std::fabs(double(outL[i])), std::fabs(double(outR[i]))});
        }
        char row[160];
        // Both sums cover the same frames, so their ratio is that of the mean powers, hence 10
        // log10; peaks are amplitudes, hence 20 log10. Halving every sample gives -6.02 dB either
        // way. The segment must not be silent, or the ratios have no finite value.
        std::snprintf(row, sizeof row, "| %s, %g to %g s | %+.2f dB | %+.2f dB |", segment.name,
                      segment.start, segment.end, 10.0 * std::log10(outEnergy / inEnergy),
                      20.0 * std::log10(outPeak / inPeak));
        EXPECT_NE(readme.find(row), std::string::npos) << "README.md lacks the row\n" << row;
    }
    EXPECT_DOUBLE_EQ(covered, kDemoSeconds);
}

// The square's edges are past what the stages catch: every sample of it
// comes out at the make-up gain alone, Output x (1 + 1.6 x 0.8²) = 1.012.
TEST(DemoSegments, TheSquarePassesAtTheMakeUpGain) {
    const std::vector<double> demo = synthesizeDemo();
    std::vector<float> inL(demo.size() / 2), inR(inL.size()), outL(inL.size()), outR(inL.size());
    for (std::size_t i = 0; i < inL.size(); ++i) {
        inL[i] = static_cast<float>(demo[2 * i]);
        inR[i] = static_cast<float>(demo[2 * i + 1]);
    }
    auto processor = std::make_unique<Processor>();
    processor->setParameters(kDemoValues);
    for (std::size_t start = 0; start < inL.size(); start += 512) {
        const auto n = static_cast<std::int32_t>(std::min<std::size_t>(512, inL.size() - start));
        processor->process(&inL[start], &inR[start], &outL[start], &outR[start], n,
                           static_cast<float>(kDemoSampleRate));
    }
    // Starts one frame after 4 s. The ratio below needs a non-zero input: at zero it would be
    // infinite or NaN and fail, and the first failing frame ends the test.
    const auto from = static_cast<std::size_t>(4.0 * kDemoSampleRate) + 1;
    const auto to = static_cast<std::size_t>(4.5 * kDemoSampleRate);
    for (std::size_t i = from; i < to; ++i)
        ASSERT_NEAR(outL[i] / inL[i], 1.012, 1e-3) << "frame " << i;
}

} // namespace
} // namespace mellix::render::test
