// The sound decoder reads reminder sounds through the buffered reader, with reads and seeks of any size in any
// order. The fuzzer picks the file's bytes, the buffer's capacity and a sequence of reads, seeks and length
// queries; every answer must be what the plain bytes of the file give.
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/buffered_reader.hpp"

using lanternwell::BufferedReader;
using lanternwell::ReadFile;

namespace {

// A file in memory with the given bytes, opened through its own path so that the reader owns its position.
ReadFile memory_file(const std::vector<std::uint8_t>& bytes) {
    const int fd = memfd_create("buffered-reader-fuzz", MFD_CLOEXEC);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
    auto file = ReadFile::open("/proc/self/fd/" + std::to_string(fd));
    close(fd);
    if (!file) std::abort();
    return std::move(*file);
}

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const auto capacity = input.ConsumeIntegralInRange<std::size_t>(0, 64);
    const auto content = input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<std::size_t>(0, 1024));
    BufferedReader reader(memory_file(content), capacity);
    const auto length = static_cast<std::int64_t>(content.size());
    std::int64_t position = 0;
    std::vector<std::byte> out;
    while (input.remaining_bytes() > 0) {
        switch (input.ConsumeIntegralInRange(0, 2)) {
        case 0: {
            out.assign(input.ConsumeIntegralInRange<std::size_t>(0, 200), std::byte{0xAA});
            const std::size_t got = reader.read(out);
            const std::int64_t expected = std::clamp<std::int64_t>(length - position, 0, out.size());
            check(static_cast<std::int64_t>(got) == expected);
            check(got == 0 || std::memcmp(out.data(), content.data() + position, got) == 0);
            position += static_cast<std::int64_t>(got);
            break;
        }
        case 1: {
            const auto target = input.ConsumeIntegralInRange<std::int64_t>(-2, length + 70);
            const bool moved = reader.seek(target);
            check(moved == (target >= 0));
            if (moved) position = target;
            break;
        }
        default:
            check(reader.length() == length);
            break;
        }
        check(reader.tell() == position);
    }
    return 0;
}
