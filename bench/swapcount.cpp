// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// Counts the frames a GLUT program presents, from outside its code: preloaded
// (LD_PRELOAD), it stands in front of libGL's glXSwapBuffers and adds one to a
// counter in the file named by FLAG_VIEWER_SWAP_COUNTER, which the benchmark
// driver maps too. Without that variable it only passes the call on.
#include <GL/glx.h>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

std::uint64_t* counter()
{
    static std::uint64_t* const shared = []() -> std::uint64_t* {
        const char* path = std::getenv("FLAG_VIEWER_SWAP_COUNTER");
        if (path == nullptr) {
            return nullptr;
        }
        const int fd = open(path, O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            return nullptr;
        }
        void* p = mmap(nullptr, sizeof(std::uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        close(fd);
        return p == MAP_FAILED ? nullptr : static_cast<std::uint64_t*>(p);
    }();
    return shared;
}

} // namespace

extern "C" void glXSwapBuffers(Display* dpy, GLXDrawable drawable)
{
    using Swap = void (*)(Display*, GLXDrawable);
    static const Swap next = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    // Counted before the swap, so that once the frame's pixels show, the
    // count already includes it.
    if (std::uint64_t* c = counter()) {
        __atomic_fetch_add(c, 1, __ATOMIC_RELAXED);
    }
    next(dpy, drawable);
}
