// The kernel's CSPRNG through getrandom, which needs no file descriptor and blocks only until the pool is
// first seeded.
#include "platform/random.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace lanternwell::platform {

Result<std::string> random_bytes(std::size_t count) {
    std::string bytes(count, '\0');
    std::size_t filled = 0;
    // A signal may interrupt a call before it gives anything, and a large request may be answered in part; both
    // are asked again for what is still missing.
    while (filled < count) {
        const ssize_t got = getrandom(bytes.data() + filled, count - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail(std::string("no random bytes from the system: ") + std::strerror(errno));
        }
        filled += static_cast<std::size_t>(got);
    }
    return bytes;
}

}  // namespace lanternwell::platform
