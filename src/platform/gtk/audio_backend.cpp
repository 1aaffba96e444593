/*
 * Supplies an audio backend that neither opens an output nor decodes. Both calls fail with a fixed
 * text, so callers get an error instead of sound.
 */
#include "platform/gtk/audio_backend.hpp"

namespace lanternwell::platform::gtk {

namespace {
class SilentBackend final : public AudioBackend {
public:
    Result<std::unique_ptr<AudioOutput>> open_default_output() override { return fail("no audio output"); }
    Result<std::unique_ptr<Sound>> decode(std::unique_ptr<BufferedReader>) override {
        return fail("no decoder");
    }
};
}  // namespace

std::shared_ptr<AudioBackend> make_audio_backend() { return std::make_shared<SilentBackend>(); }

}  // namespace lanternwell::platform::gtk
