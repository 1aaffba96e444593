#include "base/buffered_reader.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace lanternwell {

using base::fail;
using base::Result;

Result<ReadFile> ReadFile::open(const std::filesystem::path& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return fail(std::string(std::strerror(errno)));
    // The reader does its own buffering.
    std::setvbuf(f, nullptr, _IONBF, 0);
    return ReadFile(f);
}

BufferedReader::BufferedReader(ReadFile file, std::size_t capacity)
    : m_file(std::move(file)), m_buffer(std::max<std::size_t>(capacity, 1)) {}

std::size_t BufferedReader::read(std::span<std::byte> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        if (m_begin == m_end) {
            // A request at least as large as the buffer would only be copied twice: read it directly.
            if (out.size() - done >= m_buffer.size()) {
                // The buffer holds bytes from before this read; emptying it keeps a later seek from taking them
                // for bytes near the new position.
                m_begin = m_end = 0;
                const std::size_t n = std::fread(out.data() + done, 1, out.size() - done, m_file.get());
                done += n;
                m_position += static_cast<std::int64_t>(n);
                break;
            }
            m_begin = 0;
            m_end = std::fread(m_buffer.data(), 1, m_buffer.size(), m_file.get());
            if (m_end == 0) break;
        }
        const std::size_t n = std::min(out.size() - done, m_end - m_begin);
        std::memcpy(out.data() + done, m_buffer.data() + m_begin, n);
        m_begin += n;
        done += n;
        m_position += static_cast<std::int64_t>(n);
    }
    return done;
}

bool BufferedReader::seek(std::int64_t offset) {
    if (offset < 0) return false;
    // A seek within what is buffered keeps the buffer.
    const std::int64_t buffered_start = m_position - static_cast<std::int64_t>(m_begin);
    const std::int64_t buffered_end = m_position + static_cast<std::int64_t>(m_end - m_begin);
    if (offset >= buffered_start && offset <= buffered_end) {
        m_begin = static_cast<std::size_t>(offset - buffered_start);
        m_position = offset;
        return true;
    }
    if (std::fseek(m_file.get(), static_cast<long>(offset), SEEK_SET) != 0) return false;
    m_begin = m_end = 0;
    m_position = offset;
    return true;
}

std::int64_t BufferedReader::length() const {
    std::FILE* f = m_file.get();
    const long here = std::ftell(f);
    if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return -1;
    const long end = std::ftell(f);
    std::fseek(f, here, SEEK_SET);
    return end;
}

}  // namespace lanternwell
