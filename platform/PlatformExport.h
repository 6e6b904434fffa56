// Export macro of the host-library stand-ins. They form one shared library on the
// host's side, so that process-wide singletons (stations, the project) exist once
// however many modules link them.
#pragma once

#if defined(_WIN32)
#if defined(ACPLATFORM_BUILDING)
#define PLATFORM_API __declspec(dllexport)
#else
#define PLATFORM_API __declspec(dllimport)
#endif
#else
#define PLATFORM_API __attribute__((visibility("default")))
#endif
