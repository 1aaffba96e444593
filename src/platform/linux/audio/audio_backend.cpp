#include "platform/linux/audio/audio_backend.hpp"

#include <alsa/asoundlib.h>

#include <cstdarg>
#include <mutex>

#include "platform/linux/audio/alsa_output.hpp"
#include "platform/linux/audio/sndfile_decoder.hpp"

namespace lanternwell::platform::gtk {

namespace {

// alsa-lib writes its own complaints to the error stream (an unknown "default", a missing card). A sound
// that cannot play must stay silent, and the program writes nothing but start-up failures, so its messages
// go nowhere; the failures still reach us as error codes.
void quiet_alsa_errors(const char*, int, const char*, int, const char*, ...) {}

class SndfileAlsaBackend final : public AudioBackend {
public:
    Result<std::unique_ptr<AudioOutput>> open_default_output() override { return open_alsa_output(); }

    Result<std::unique_ptr<Sound>> decode(std::unique_ptr<BufferedReader> reader) override {
        auto sound = SndfileSound::open(std::move(reader));
        if (!sound) return std::unexpected(sound.error());
        return std::unique_ptr<Sound>(std::move(*sound));
    }
};

}  // namespace

std::shared_ptr<AudioBackend> make_audio_backend() {
    static std::once_flag quieted;
    std::call_once(quieted, [] { snd_lib_error_set_handler(quiet_alsa_errors); });
    return std::make_shared<SndfileAlsaBackend>();
}

}  // namespace lanternwell::platform::gtk
