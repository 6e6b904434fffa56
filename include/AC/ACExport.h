// Export macro of the plug-in: everything else stays hidden.
#pragma once

#if defined(_WIN32)
#if defined(AC_BUILDING_PLUGIN)
#define AC_EXPORT __declspec(dllexport)
#else
#define AC_EXPORT __declspec(dllimport)
#endif
#else
#define AC_EXPORT __attribute__((visibility("default")))
#endif
