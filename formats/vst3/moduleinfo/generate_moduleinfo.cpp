// Writes the bundle's Contents/Resources/moduleinfo.json from the same
// constants the factory answers with, so that hosts which read it instead of
// loading the binary see what the binary says.
#include "formats/vst3/class_info.h"

#include <cstdio>

// The exit code tells a build step what happened: 0 for a written file, 1 for a file error, 2 for
// a wrong argument count.
int main(int argc, char** argv) {
    using namespace mellix;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s moduleinfo.json\n", argv[0]);
        return 2;
    }
    // Mode "w" empties an existing file, so each run replaces the previous description entirely.
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    // Follows the factory's flag word; the two other flags below are fixed text and need editing
    // if kFactoryFlags gains their bits.
    const bool unicode = (vst3::kFactoryFlags & abi::vst3::PFactoryInfo::kUnicode) != 0;
    // Texts go in without JSON escaping, so the constants must hold no quotes or backslashes. The
    // twelve arguments match the placeholders by position. The sub categories are spelled out as
    // an array, so keep them in step with kVst3SubCategories.
    std::fprintf(out,
                 "{\n"
                 "  \"Name\": \"%s\",\n"
                 "  \"Version\": \"%s\",\n"
                 "  \"Factory Info\": {\n"
                 "    \"Vendor\": \"%s\",\n"
                 "    \"URL\": \"\",\n"
                 "    \"E-Mail\": \"\",\n"
                 "    \"Flags\": {\n"
                 "      \"Unicode\": %s,\n"
                 "      \"Classes Discardable\": false,\n"
                 "      \"Component Non Discardable\": false\n"
                 "    }\n"
                 "  },\n"
                 "  \"Compatibility\": [],\n"
                 "  \"Classes\": [\n"
                 "    {\n"
                 "      \"CID\": \"%s\",\n"
                 "      \"Category\": \"%s\",\n"
                 "      \"Name\": \"%s\",\n"
                 "      \"Vendor\": \"%s\",\n"
                 "      \"Version\": \"%s\",\n"
                 "      \"SDKVersion\": \"%s\",\n"
                 "      \"Sub Categories\": [\"Fx\", \"Dynamics\"],\n"
                 "      \"Class Flags\": %u,\n"
                 "      \"Cardinality\": %d,\n"
                 "      \"Snapshots\": []\n"
                 "    }\n"
                 "  ]\n"
                 "}\n",
                 kEffectName, kVersionString, kVendorString, unicode ? "true" : "false",
                 kVst3ClassIdText, vst3::kCategory, kEffectName, kVendorString, kVersionString,
                 vst3::kSdkVersion, static_cast<unsigned>(vst3::kClassFlags),
                 static_cast<int>(abi::vst3::kManyInstances));
    // Output is buffered, so an error such as a full disk may show only when fclose flushes it.
    return std::fclose(out) == 0 ? 0 : 1;
}
