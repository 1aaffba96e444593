#pragma once

#include <cstddef>
#include <memory>

#include <sndfile.h>

#include "base/buffered_reader.hpp"
#include "platform/audio.hpp"

namespace lanternwell::platform::gtk {

// A sound decoded on demand by libsndfile from its reader. It is read by the output stream's thread only, once
// it has been appended to a queue.
class SndfileSound final : public Sound {
public:
    ~SndfileSound() override;
    SndfileSound(const SndfileSound&) = delete;
    SndfileSound& operator=(const SndfileSound&) = delete;

    int channels() const { return m_info.channels; }
    int sample_rate() const { return m_info.samplerate; }
    // Reads up to `frames` interleaved frames as floats; returns how many (0 at the end or on error).
    std::size_t read(float* out, std::size_t frames);

    static Result<std::unique_ptr<SndfileSound>> open(std::unique_ptr<BufferedReader> reader);

private:
    explicit SndfileSound(std::unique_ptr<BufferedReader> reader) : m_reader(std::move(reader)) {}

    std::unique_ptr<BufferedReader> m_reader;
    SF_INFO m_info{};
    SNDFILE* m_file = nullptr;
};

}  // namespace lanternwell::platform::gtk
