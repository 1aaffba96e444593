#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/app.hpp"

namespace lanternwell::shell {

extern const std::array<std::string_view, 8> REMINDER_MESSAGES;

// The index of the text for one wall-clock reading: its sub-second part in the clock's ticks, modulo 8;
// a reading before the epoch gives 0.
std::size_t reminder_index(std::chrono::system_clock::time_point now);

void send_study_reminder(platform::App& app);
void play_reminder_sound(platform::App& app);
void reminder_sound_thread(std::shared_ptr<platform::AudioBackend> audio, std::filesystem::path path);

}  // namespace lanternwell::shell
