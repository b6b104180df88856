// zephyron-viewer: starts the viewer program beside it (zephyron-viewer-bin) with the same
// arguments, in the same process.
//
// A large model fills hundreds of megabytes of fresh memory while it is read and first drawn, and
// on the virtual machines the viewer often runs on, mapping each fresh page costs a fault many
// times dearer than on bare hardware. The C library backs its large blocks with huge pages when
// asked (one fault for 512 pages, several times faster to fill), but it reads that wish only as a
// process starts, before the program's libraries are loaded. This small program, which loads none,
// sets the wish (unless the user has set it either way) and becomes the viewer; the program
// starting itself again would load its libraries twice, a tenth of a second lost.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int, char** argv)
{
    constexpr const char* kTunables = "GLIBC_TUNABLES";
    constexpr const char* kHugePages = "glibc.malloc.hugetlb";
    const char* const before = std::getenv(kTunables);
    if (!before || !std::strstr(before, kHugePages)) {
        const std::string wish = std::string(kHugePages) + "=1";
        const std::string value = before && *before ? std::string(before) + ":" + wish : wish;
        setenv(kTunables, value.c_str(), 1);
    }

    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        std::fprintf(stderr, "zephyron-viewer: cannot find its own folder: %s\n", std::strerror(errno));
        return 127;
    }
    self[length] = '\0';
    std::string program(self);
    program.erase(program.rfind('/') + 1);
    program += "zephyron-viewer-bin";
    execv(program.c_str(), argv);
    std::fprintf(stderr, "zephyron-viewer: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
    return 127;
}
