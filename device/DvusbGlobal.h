#pragma once

// dvusb exports only the classes marked with DVUSB_EXPORT; everything else stays hidden.
#if defined(DVUSB_LIBRARY)
#define DVUSB_EXPORT __attribute__((visibility("default")))
#else
#define DVUSB_EXPORT
#endif
