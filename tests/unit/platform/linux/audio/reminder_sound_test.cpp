// The sound thread on the real backend: libsndfile decodes, ALSA plays into a file sink that a test
// configuration puts in place of the default device, so every sample that reaches "the speaker" can be counted.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/buffered_reader.hpp"
#include "platform/linux/audio/audio_backend.hpp"
#include "shell/reminders.hpp"

namespace lanternwell::shell {
namespace {

namespace fs = std::filesystem;

constexpr sf_count_t CHIME_FRAMES = 33957;  // sounds/reminder.wav: 16-bit mono at 44.1 kHz
constexpr std::uintmax_t OUTPUT_FRAME_BYTES = 4;  // the stream plays 16-bit stereo at 44.1 kHz

class ReminderSound : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = fs::temp_directory_path() / ("lw-sound-" + std::to_string(::getpid()) + "-" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_folder);
        m_sink = m_folder / "sink.raw";
        std::ofstream(m_folder / "sink.conf")
            << "pcm.!default { type file; slave.pcm \"null\"; file \"" << m_sink.string() << "\"; format \"raw\" }\n";
        std::ofstream(m_folder / "empty.conf") << "\n";
        // No default of its own, so "default" is the system's, which needs a sound card; the one listed device
        // is the sink.
        std::ofstream(m_folder / "listed.conf")
            << "pcm.lwtestsink { type file; slave.pcm \"null\"; file \"" << m_sink.string()
            << "\"; format \"raw\"; hint { show on; description \"test sink\" } }\n";
        use_file_sink();
        m_audio = platform::gtk::make_audio_backend();
    }
    void TearDown() override {
        ::unsetenv("ALSA_CONFIG_PATH");
        fs::remove_all(m_folder);
    }

    void use_file_sink() {
        const std::string path = std::string(LW_SYSTEM_ALSA_CONF) + ":" + (m_folder / "sink.conf").string();
        ::setenv("ALSA_CONFIG_PATH", path.c_str(), 1);
    }
    void use_listed_device_only() {
        const std::string path = std::string(LW_SYSTEM_ALSA_CONF) + ":" + (m_folder / "listed.conf").string();
        ::setenv("ALSA_CONFIG_PATH", path.c_str(), 1);
    }
    // A configuration that defines no device at all, as on a machine without a sound card.
    void use_no_device() { ::setenv("ALSA_CONFIG_PATH", (m_folder / "empty.conf").c_str(), 1); }

    std::uintmax_t sink_bytes() const { return fs::exists(m_sink) ? fs::file_size(m_sink) : 0; }

    // Writes `frames` of a quiet tone in the given libsndfile format.
    fs::path write_sound(const std::string& name, int format, int channels = 1, int rate = 44100,
                         sf_count_t frames = 4410) {
        const fs::path path = m_folder / name;
        SF_INFO info{};
        info.channels = channels;
        info.samplerate = rate;
        info.format = format;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        if (file == nullptr) {
            ADD_FAILURE() << "cannot write " << name << ": " << sf_strerror(nullptr);
            return path;
        }
        std::vector<float> samples(static_cast<std::size_t>(frames * channels));
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = (i % 50 < 25) ? 0.25f : -0.25f;
        sf_writef_float(file, samples.data(), frames);
        sf_close(file);
        return path;
    }

    platform::Result<std::unique_ptr<platform::Sound>> decode(const fs::path& path) {
        auto file = ReadFile::open(path);
        if (!file) return std::unexpected(file.error());
        return m_audio->decode(std::make_unique<BufferedReader>(std::move(*file)));
    }

    fs::path m_folder;
    fs::path m_sink;
    std::shared_ptr<platform::AudioBackend> m_audio;
};

TEST_F(ReminderSound, PlaysEveryFrameOfTheChimeToTheDefaultDevice) {
    ::testing::internal::CaptureStderr();
    reminder_sound_thread(m_audio, LW_REMINDER_WAV);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(sink_bytes(), static_cast<std::uintmax_t>(CHIME_FRAMES) * OUTPUT_FRAME_BYTES);

    // Every mono sample reaches both channels, in order, within one step of rounding.
    SF_INFO info{};
    SNDFILE* chime = sf_open(LW_REMINDER_WAV, SFM_READ, &info);
    ASSERT_NE(chime, nullptr);
    std::vector<short> expected(static_cast<std::size_t>(info.frames));
    sf_read_short(chime, expected.data(), info.frames);
    sf_close(chime);
    std::vector<std::int16_t> played(expected.size() * 2);
    std::ifstream(m_sink, std::ios::binary).read(reinterpret_cast<char*>(played.data()),
                                                 static_cast<std::streamsize>(played.size() * 2));
    std::size_t mismatches = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (std::abs(played[2 * i] - expected[i]) > 1 || played[2 * i] != played[2 * i + 1]) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0u);
}

TEST_F(ReminderSound, FallsBackToTheFirstListedDeviceThatOpens) {
    use_listed_device_only();
    reminder_sound_thread(m_audio, LW_REMINDER_WAV);
    EXPECT_EQ(sink_bytes(), static_cast<std::uintmax_t>(CHIME_FRAMES) * OUTPUT_FRAME_BYTES);
}

TEST_F(ReminderSound, ConvertsOtherRatesAndChannelCountsToTheStream) {
    const auto path = write_sound("stereo-22k.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 22050, 22050);
    reminder_sound_thread(m_audio, path);
    // One second of sound is one second of output, whatever its own rate.
    EXPECT_NEAR(static_cast<double>(sink_bytes()) / OUTPUT_FRAME_BYTES, 44100.0, 4.0);
}

TEST_F(ReminderSound, EndsSilentlyWhenItCannotPlay) {
    std::ofstream(m_folder / "notes.wav") << "These are study notes, not a sound.\n";
    struct Case {
        const char* name;
        fs::path path;
        bool device;
    };
    const Case cases[] = {
        {"missing file", m_folder / "absent.wav", true},
        {"no audio in the file", m_folder / "notes.wav", true},
        {"empty file", write_sound("empty.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 0), true},
        {"no output device", LW_REMINDER_WAV, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(m_sink);
        if (c.device) {
            use_file_sink();
        } else {
            use_no_device();
        }
        ::testing::internal::CaptureStderr();
        reminder_sound_thread(m_audio, c.path);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(sink_bytes(), 0u);
    }
}

TEST_F(ReminderSound, DecodesWavFlacVorbisAndMp3AndRefusesOtherContainers) {
    struct Case {
        const char* name;
        int format;
        bool accepted;
    };
    const Case cases[] = {
        {"tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, true},
        {"tone-float.wav", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, true},
        {"tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, true},
        {"tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, true},
        {"tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, true},
        // libsndfile reads these too, but they are not sounds the program takes.
        {"tone.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, false},
        {"tone.au", SF_FORMAT_AU | SF_FORMAT_PCM_16, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode(write_sound(c.name, c.format)).has_value(), c.accepted);
    }
}

}  // namespace
}  // namespace lanternwell::shell
