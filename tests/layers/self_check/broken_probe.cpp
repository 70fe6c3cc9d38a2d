// A probe that is wrong on purpose: its source is broken before the include
// (gcc reads the whole file before it parses, so the broken part has to be
// one the preprocessor reports), and its failure says nothing of the layers.
#error "a broken probe"
#include MELLIX_PROBE_HEADER
