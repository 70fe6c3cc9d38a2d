// Compiled with one layer's include roots and one header of another layer:
// the build must fail where the layers forbid the include.
#include MELLIX_PROBE_HEADER
