#pragma once

#include <memory>

#include "base/buffered_reader.hpp"
#include "platform/error.hpp"

namespace lanternwell::platform {

// A decoded sound, ready to be queued.
class Sound {
public:
    virtual ~Sound() = default;
};

// A playback queue on one output: plays what is appended, at volume 1.0 and speed 1.0, not paused.
class PlaybackQueue {
public:
    virtual ~PlaybackQueue() = default;
    virtual void append(std::unique_ptr<Sound> sound) = 0;
    // Blocks until everything appended has played to its end.
    virtual void sleep_until_end() = 0;
};

// An open output stream with its handle. Releasing it stops the stream and waits for its thread.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual Result<std::unique_ptr<PlaybackQueue>> make_queue() = 0;
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // The system's default output device, else the first other output device that opens.
    virtual Result<std::unique_ptr<AudioOutput>> open_default_output() = 0;
    // Recognises WAV, FLAC, Ogg Vorbis and MP3, tried in that order.
    virtual Result<std::unique_ptr<Sound>> decode(std::unique_ptr<BufferedReader> reader) = 0;
};

}  // namespace lanternwell::platform
