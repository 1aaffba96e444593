#pragma once

#include <memory>

#include "platform/audio.hpp"

namespace lanternwell::platform::gtk {

// Opens ALSA's "default" device, else the first other output device from the device hints that opens, and
// starts the output stream's own thread, which mixes every queue made on the output into it.
Result<std::unique_ptr<AudioOutput>> open_alsa_output();

}  // namespace lanternwell::platform::gtk
