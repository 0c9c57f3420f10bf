/*
 * Makes marked symbols visible outside the library when the library itself is built.
 */
#pragma once

#if defined(VMXQT_LIBRARY)
#define VMXQT_EXPORT __attribute__((visibility("default")))
#else
#define VMXQT_EXPORT
#endif
