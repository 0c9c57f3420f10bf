#include "MotionLibrary.h"

#include <dlfcn.h>

#include <cstdio>

usbsim_motion_sample_fn MotionLibrary::sampler()
{
    static const usbsim_motion_sample_fn loaded = [] {
        // Found through this library's run path ($ORIGIN) or LD_LIBRARY_PATH; never unloaded.
        void *library = dlopen("libusbsim-motion.so", RTLD_NOW | RTLD_LOCAL);
        void *symbol = library ? dlsym(library, "usbsim_motion_sample") : nullptr;
        if (!symbol)
            std::fprintf(stderr, "usbsim: no suit motions: %s\n", dlerror());
        return reinterpret_cast<usbsim_motion_sample_fn>(symbol);
    }();
    return loaded;
}
