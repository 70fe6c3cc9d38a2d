// A fixed script run through the loaded plug-in: the record's fields, every
// text, parameter and chunk answer, and processed audio for a table of
// cases. The Linux build's results are kept in linux_outputs.txt; every
// other build must reproduce them bit for bit.
#pragma once

#include "abi/vst2/aeffect.h"

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace mellix::test::golden {

enum class Kind {
    Exact,         // integers, bytes and bit patterns
    FloatSamples,  // 32-bit sample bits, left block then right block
    DoubleSamples, // 64-bit sample bits, likewise
};

struct Entry {
    std::string name;
    Kind kind = Kind::Exact;
    std::vector<std::uint64_t> words;
};

// Runs the whole script in this process. The noise counters are
// process-wide, so the results hold only for a fresh process.
std::vector<Entry> runScript(VstPluginMainProc entry);

// One line per entry: the name, then the words in hexadecimal.
void write(std::ostream& out, const std::vector<Entry>& entries);
std::map<std::string, std::vector<std::uint64_t>> read(std::istream& in);

} // namespace mellix::test::golden
