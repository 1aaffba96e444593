#pragma once

#include <memory>

#include "platform/audio.hpp"

namespace lanternwell::platform::gtk {

// libsndfile decodes, ALSA plays.
std::shared_ptr<AudioBackend> make_audio_backend();

}  // namespace lanternwell::platform::gtk
