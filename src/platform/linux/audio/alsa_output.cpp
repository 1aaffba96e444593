/*
 * Plays sounds through one ALSA playback device, opened for interleaved 16-bit stereo at 44.1 kHz
 * and mixed on a thread of its own. The output owns the device and a Stream that it shares with
 * that thread. Each queue it makes adds a QueueState that the stream holds only weakly. Appending
 * puts a decoded sound on its queue under the stream's lock and wakes the thread. The thread plays
 * each queue's sounds back to back, converts their rates by linear interpolation, sums the queues
 * and writes outside the lock; when nothing is left it lets the device play out before counting
 * sounds as finished.
 */
#include "platform/linux/audio/alsa_output.hpp"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/linux/audio/sndfile_decoder.hpp"

namespace lanternwell::platform::gtk {

namespace {

constexpr unsigned OUTPUT_RATE = 44100;
constexpr unsigned OUTPUT_CHANNELS = 2;
// Requested device latency: 100000 µs, that is 0.1 s of buffered sound.
constexpr unsigned LATENCY_US = 100000;
// Frames mixed and written per pass of the stream thread; 1024 frames at 44100 Hz are about 23 ms.
constexpr std::size_t PERIOD_FRAMES = 1024;

struct PcmCloser {
    void operator()(snd_pcm_t* pcm) const { snd_pcm_close(pcm); }
};
using PcmHandle = std::unique_ptr<snd_pcm_t, PcmCloser>;

Result<PcmHandle> open_configured(const char* name) {
    snd_pcm_t* raw = nullptr;
    const int opened = snd_pcm_open(&raw, name, SND_PCM_STREAM_PLAYBACK, 0);
    if (opened < 0) return fail(std::string("cannot open ") + name + ": " + snd_strerror(opened));
    // Owned before configuring, so a failed snd_pcm_set_params closes the device on return.
    PcmHandle pcm(raw);
    // Interleaved 16-bit stereo at 44.1 kHz is what every ALSA device takes, directly or through its plug
    // layer; the stream converts each sound to it.
    const int set = snd_pcm_set_params(pcm.get(), SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED,
                                       OUTPUT_CHANNELS, OUTPUT_RATE, 1, LATENCY_US);
    if (set < 0) return fail(std::string("cannot configure ") + name + ": " + snd_strerror(set));
    return pcm;
}

// Returns an empty list when ALSA gives no hints.
std::vector<std::string> other_output_devices() {
    std::vector<std::string> names;
    void** hints = nullptr;
    if (snd_device_name_hint(-1, "pcm", &hints) < 0 || hints == nullptr) return names;
    for (void** hint = hints; *hint != nullptr; ++hint) {
        char* name = snd_device_name_get_hint(*hint, "NAME");
        char* direction = snd_device_name_get_hint(*hint, "IOID");
        // No direction means the device plays and records. "null" discards everything, so choosing it would
        // only hide that there is no real output.
        const bool plays = direction == nullptr || std::string(direction) == "Output";
        if (name != nullptr && plays && std::string(name) != "default" && std::string(name) != "null")
            names.emplace_back(name);
        // Each hint string is allocated for the caller to free; freeing a missing one does
        // nothing.
        std::free(name);
        std::free(direction);
    }
    snd_device_name_free_hint(hints);
    return names;
}

// One sound being played, with its position between the sound's own frames for rate conversion.
struct Voice {
    std::unique_ptr<SndfileSound> sound;
    std::vector<float> frames;  // frames read from the sound and not yet consumed, interleaved
    // The integer part is the frame blended from, the fraction how far towards the next one.
    double position = 0;       // in source frames, into `frames`
    // Set once the sound's read returns nothing; buffered frames may still be unplayed.
    bool exhausted = false;
};

// Per-queue counts: appended when a sound is accepted, undrained when all its frames are written,
// finished once the device has played them out; sleep_until_end waits for finished to equal
// appended.
struct QueueState {
    std::deque<std::unique_ptr<SndfileSound>> waiting;
    std::unique_ptr<Voice> playing;
    std::size_t appended = 0;
    std::size_t finished = 0;    // played out on the device
    std::size_t undrained = 0;  // fully written, waiting for the device to play what it holds
};

// Everything the output, its queues and the stream thread share; the lock guards all of it.
struct Stream {
    std::mutex lock;
    std::condition_variable changed;
    // Weak, so a queue released by its owner is pruned on the stream thread's next pass.
    std::vector<std::weak_ptr<QueueState>> queues;
    bool stopping = false;
    // Set when a write could not be recovered; the thread has then ended and make_queue refuses.
    bool failed = false;
};

// Fills `out` (interleaved stereo) with the next frames of the voice, converted to the output's rate and
// channels; returns how many frames it produced.
std::size_t render(Voice& voice, float* out, std::size_t frames) {
    const int channels = voice.sound->channels();
    // Source frames advanced per output frame: a 22050 Hz sound gives 0.5, so each source frame
    // yields two output frames.
    const double step = static_cast<double>(voice.sound->sample_rate()) / OUTPUT_RATE;
    std::size_t made = 0;
    while (made < frames) {
        const std::size_t have = voice.frames.size() / channels;
        const auto base = static_cast<std::size_t>(voice.position);
        // Blending needs frames base and base + 1 both buffered; otherwise more are read first.
        if (base + 1 >= have) {
            if (voice.exhausted) {
                // True only when base is the last buffered frame.
                if (base < have) {
                    // The very last frame has no neighbour to blend with.
                    const float* last = &voice.frames[base * channels];
                    out[made * 2] = last[0];
                    out[made * 2 + 1] = channels > 1 ? last[1] : last[0];
                    ++made;
                    // Puts the position at the end so the stream thread sees the voice as done and
                    // a further call yields nothing.
                    voice.position = static_cast<double>(have);
                }
                break;
            }
            // Keep the frame under the position and append fresh ones after it.
            std::vector<float> kept(voice.frames.begin() + static_cast<std::ptrdiff_t>(std::min(base, have) * channels),
                                    voice.frames.end());
            // The min handles a position past the buffer: with a step of 2 and 1024 frames
            // buffered, position 1025 drops all 1024 and becomes 1, the second fresh frame, which
            // is source frame 1025.
            voice.position -= static_cast<double>(std::min(base, have));
            std::vector<float> fresh(PERIOD_FRAMES * channels);
            const std::size_t got = voice.sound->read(fresh.data(), PERIOD_FRAMES);
            kept.insert(kept.end(), fresh.begin(), fresh.begin() + static_cast<std::ptrdiff_t>(got * channels));
            // The next pass then emits the last frame, if any, and stops with fewer frames than
            // asked.
            if (got == 0) voice.exhausted = true;
            voice.frames = std::move(kept);
            continue;
        }
        const double fraction = voice.position - static_cast<double>(base);
        const float* a = &voice.frames[base * channels];
        const float* b = a + channels;
        const auto blend = [&](int c) { return static_cast<float>(a[c] + (b[c] - a[c]) * fraction); };
        out[made * 2] = blend(0);
        // Mono goes to both sides; only the first two channels of a wider sound are played.
        out[made * 2 + 1] = channels > 1 ? blend(1) : blend(0);
        ++made;
        voice.position += step;
    }
    return made;
}

// Holds the stream's lock except while writing to or draining the device, so appending and waiting
// never block on the device.
void stream_thread(std::shared_ptr<Stream> stream, snd_pcm_t* pcm) {
    std::vector<float> mix(PERIOD_FRAMES * OUTPUT_CHANNELS);
    std::vector<float> part(PERIOD_FRAMES * OUTPUT_CHANNELS);
    std::vector<std::int16_t> pcm_frames(PERIOD_FRAMES * OUTPUT_CHANNELS);
    bool written_since_drain = false;
    std::unique_lock held(stream->lock);
    while (!stream->stopping) {
        std::size_t produced = 0;
        bool active = false;
        std::fill(mix.begin(), mix.end(), 0.0f);
        std::erase_if(stream->queues, [](const auto& weak) { return weak.expired(); });
        for (const auto& weak : stream->queues) {
            const auto queue = weak.lock();
            if (!queue) continue;
            std::size_t filled = 0;
            // When one sound ends, the queue's next waiting sound fills the rest of the same
            // period, with no gap.
            while (filled < PERIOD_FRAMES) {
                if (!queue->playing) {
                    if (queue->waiting.empty()) break;
                    queue->playing = std::make_unique<Voice>();
                    queue->playing->sound = std::move(queue->waiting.front());
                    queue->waiting.pop_front();
                }
                const std::size_t got = render(*queue->playing, part.data(), PERIOD_FRAMES - filled);
                for (std::size_t i = 0; i < got * OUTPUT_CHANNELS; ++i) mix[filled * OUTPUT_CHANNELS + i] += part[i];
                filled += got;
                // A done sound counts as written but not yet finished; it becomes finished only
                // after the drain below.
                if (got == 0 || (queue->playing->exhausted &&
                                 queue->playing->position >= static_cast<double>(queue->playing->frames.size() /
                                                                                 queue->playing->sound->channels()))) {
                    queue->playing.reset();
                    ++queue->undrained;
                }
            }
            active = active || filled > 0 || queue->playing || !queue->waiting.empty();
            // The period is as long as the fullest queue; shorter queues leave zeros, that is
            // silence, in the rest.
            produced = std::max(produced, filled);
        }
        if (produced > 0) {
            for (std::size_t i = 0; i < produced * OUTPUT_CHANNELS; ++i)
                pcm_frames[i] = static_cast<std::int16_t>(std::clamp(mix[i], -1.0f, 1.0f) * 32767.0f);
            held.unlock();
            std::size_t offset = 0;
            bool broken = false;
            while (offset < produced) {
                snd_pcm_sframes_t n = snd_pcm_writei(pcm, pcm_frames.data() + offset * OUTPUT_CHANNELS,
                                                     produced - offset);
                // Recovery from an underrun or suspend gives 0, so the same frames are written
                // again; only an unrecoverable error ends the stream.
                if (n < 0) n = snd_pcm_recover(pcm, static_cast<int>(n), 1);
                if (n < 0) {
                    broken = true;
                    break;
                }
                offset += static_cast<std::size_t>(n);
            }
            held.lock();
            written_since_drain = true;
            if (broken) {
                // Wakes waiters so sleep_until_end returns instead of waiting for sounds that will
                // never finish.
                stream->failed = true;
                stream->changed.notify_all();
                return;
            }
            continue;
        }
        const bool undrained = std::ranges::any_of(stream->queues, [](const auto& weak) {
            const auto queue = weak.lock();
            return queue && queue->undrained > 0;
        });
        if (undrained) {
            // Everything has been written: let the device play out what it still holds before anyone is told
            // that their sound has ended, so that releasing the output does not cut the tail off.
            if (written_since_drain) {
                held.unlock();
                snd_pcm_drain(pcm);
                // Drain leaves the device stopped; preparing it readies it for the next write.
                snd_pcm_prepare(pcm);
                held.lock();
                written_since_drain = false;
            }
            for (const auto& weak : stream->queues) {
                if (const auto queue = weak.lock()) {
                    queue->finished += queue->undrained;
                    queue->undrained = 0;
                }
            }
            stream->changed.notify_all();
            continue;
        }
        // Sleeps only when no queue has anything left; an append or the destructor wakes it.
        if (!active) stream->changed.wait(held);
    }
}

class AlsaQueue final : public PlaybackQueue {
public:
    AlsaQueue(std::shared_ptr<Stream> stream, std::shared_ptr<QueueState> state)
        : m_stream(std::move(stream)), m_state(std::move(state)) {}

    void append(std::unique_ptr<Sound> sound) override {
        std::unique_ptr<SndfileSound> ours(dynamic_cast<SndfileSound*>(sound.get()));
        if (!ours) return;  // not a sound this backend decoded; it is released unplayed
        (void)sound.release();
        std::lock_guard guard(m_stream->lock);
        m_state->waiting.push_back(std::move(ours));
        ++m_state->appended;
        m_stream->changed.notify_all();
    }

    void sleep_until_end() override {
        std::unique_lock held(m_stream->lock);
        m_stream->changed.wait(held, [&] {
            // Returns at once when nothing was appended or all of it has been played; sounds
            // appended meanwhile lengthen the wait.
            return m_stream->failed || m_stream->stopping || m_state->finished == m_state->appended;
        });
    }

private:
    std::shared_ptr<Stream> m_stream;
    std::shared_ptr<QueueState> m_state;
};

class AlsaOutput final : public AudioOutput {
public:
    explicit AlsaOutput(PcmHandle pcm) : m_pcm(std::move(pcm)), m_stream(std::make_shared<Stream>()) {
        // A thread that cannot start throws std::system_error, which open_alsa_output turns into a
        // failure.
        m_thread = std::thread(stream_thread, m_stream, m_pcm.get());
    }

    ~AlsaOutput() override {
        {
            std::lock_guard guard(m_stream->lock);
            m_stream->stopping = true;
            m_stream->changed.notify_all();
        }
        // Joined before the members are destroyed, because the thread uses the device that m_pcm
        // closes.
        m_thread.join();
        // Sound still held by the device is discarded rather than played.
        snd_pcm_drop(m_pcm.get());
    }

    Result<std::unique_ptr<PlaybackQueue>> make_queue() override {
        auto state = std::make_shared<QueueState>();
        std::lock_guard guard(m_stream->lock);
        if (m_stream->failed) return fail("the output stream has stopped");
        m_stream->queues.push_back(state);
        return std::make_unique<AlsaQueue>(m_stream, std::move(state));
    }

private:
    PcmHandle m_pcm;
    std::shared_ptr<Stream> m_stream;
    std::thread m_thread;
};

}  // namespace

Result<std::unique_ptr<AudioOutput>> open_alsa_output() {
    auto pcm = open_configured("default");
    if (!pcm) {
        // Other devices are tried only when "default" cannot be opened or configured; the first
        // that works is kept.
        for (const auto& name : other_output_devices()) {
            pcm = open_configured(name.c_str());
            if (pcm) break;
        }
    }
    if (!pcm) return fail("no audio output device could be opened");
    try {
        return std::make_unique<AlsaOutput>(std::move(*pcm));
    } catch (const std::system_error& e) {
        return fail(std::string("cannot start the output stream: ") + e.what());
    }
}

}  // namespace lanternwell::platform::gtk
