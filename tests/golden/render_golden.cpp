// Prints the golden script's results of the plug-in built beside it.
// Regenerate the Linux values after a deliberate change of behaviour:
//   build/default/tests/golden/mellix_render_golden > tests/golden/linux_outputs.txt
#include "golden_script.h"
#include "support/hosts.h"

#include <iostream>

int main() {
    mellix::test::Vst2Module library(mellix::test::pluginPath());
    if (!library.loaded()) {
        std::cerr << library.error() << '\n';
        return 1;
    }
    mellix::test::golden::write(std::cout, mellix::test::golden::runScript(library.entry()));
    return 0;
}
