// Marks a function or object that a plug-in module exports to its host. The
// modules build with hidden visibility, and a version script (ELF) or a .def
// file (Windows) names exactly what leaves them.
#pragma once

#if defined(_WIN32)
#define MELLIX_EXPORT extern "C" __declspec(dllexport)
#else
#define MELLIX_EXPORT extern "C" __attribute__((visibility("default")))
#endif
