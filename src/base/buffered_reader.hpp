#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace lanternwell {

// A file opened for reading.
class ReadFile {
public:
    static base::Result<ReadFile> open(const std::filesystem::path& path);
    std::FILE* get() const { return m_file.get(); }

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    explicit ReadFile(std::FILE* f) : m_file(f) {}
    std::unique_ptr<std::FILE, Closer> m_file;
};

// Reads a file through a buffer of its own, so that a decoder's many small reads cost few system calls.
class BufferedReader {
public:
    static constexpr std::size_t default_capacity = 8192;

    explicit BufferedReader(ReadFile file, std::size_t capacity = default_capacity);

    // Copies up to out.size() bytes; returns how many (0 at the end or on error).
    std::size_t read(std::span<std::byte> out);
    // Absolute position; false when the file refuses it.
    bool seek(std::int64_t offset);
    std::int64_t tell() const { return m_position; }
    // The file's length in bytes, or -1 when it cannot be told.
    std::int64_t length() const;
    std::size_t capacity() const { return m_buffer.size(); }

private:
    ReadFile m_file;
    std::vector<std::byte> m_buffer;
    std::size_t m_begin = 0;  // unread part of the buffer: [m_begin, m_end)
    std::size_t m_end = 0;
    std::int64_t m_position = 0;  // the reader's position, as the decoder sees it
};

}  // namespace lanternwell
