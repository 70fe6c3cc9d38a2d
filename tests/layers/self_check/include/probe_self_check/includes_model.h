// Includes the model: probed from a layer that cannot see it, the build
// fails in here, not at the probe's own include.
#pragma once
#include "model/parameters.h"
