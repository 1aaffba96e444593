#include "shell/reminders.hpp"

#include <system_error>
#include <thread>
#include <utility>

#include "base/buffered_reader.hpp"
#include "base/slot_counter.hpp"
#include "platform/notification.hpp"

namespace lanternwell::shell {

const std::array<std::string_view, 8> REMINDER_MESSAGES = {
    "\U0001F525 Don't break your streak! Today's 5-minute lesson is one tap away.",
    "你的中文在退步哦 \u2014 skip today and you'll forget most of it by tomorrow. 5 min fixes it. \U0001F9E0",
    "You're SO close to your next LWL milestone. Finish today's lesson? \U0001F3AF",
    "时间到了! A quick win is waiting \u2014 future-you will thank you. \u2728",
    "We'll stop reminding you eventually\u2026 but your streak won't survive the silence. \U0001F989",
    "Top learners are practicing right now. Don't fall behind today. \U0001F4C8",
    "Just 5 minutes today = fluent sooner. Your streak is counting on you. \U0001F525",
    "今天还没学中文 \u2014 your daily streak resets at midnight. Save it in 5 min? \u23F3",
};

namespace {
constexpr std::string_view REMINDER_TITLE = "Lanternwell";
constexpr std::string_view REMINDER_SOUND = "sounds/reminder.wav";

// Reminders close together play their sounds over one another, but a burst of clicks must not start a thread
// and an output stream for each one: beyond this many sounds at once, a reminder is shown and stays silent.
constexpr int MAX_PLAYING_SOUNDS = 4;

SlotCounter& playing_sounds() {
    static SlotCounter counter(MAX_PLAYING_SOUNDS);
    return counter;
}
}  // namespace

std::size_t reminder_index(std::chrono::system_clock::time_point now) {
    using namespace std::chrono;
    const auto since_epoch = now.time_since_epoch();
    if (since_epoch < system_clock::duration::zero()) return 0;
    const auto sub_second = duration_cast<nanoseconds>(since_epoch - floor<seconds>(since_epoch));
    return static_cast<std::size_t>(sub_second.count() % 8);
}

void send_study_reminder(platform::App& app) {
    if (const auto service = app.try_state<platform::NotificationService>()) {
        const std::size_t index = reminder_index(std::chrono::system_clock::now());
        // A notification that cannot be shown must not keep the learner from hearing the reminder.
        (void)platform::NotificationBuilder(*service)
            .title(std::string(REMINDER_TITLE))
            .body(std::string(REMINDER_MESSAGES[index]))
            .show();
    }
    play_reminder_sound(app);
}

void play_reminder_sound(platform::App& app) {
    auto path = app.resolve_resource(REMINDER_SOUND);
    if (!path) return;
    auto audio = app.audio();
    if (!audio) return;
    auto slot = playing_sounds().take();
    if (!slot) return;
    try {
        std::thread(
            [slot = std::move(*slot)](std::shared_ptr<platform::AudioBackend> backend, std::filesystem::path file) {
                reminder_sound_thread(std::move(backend), std::move(file));
            },
            std::move(audio), std::move(*path))
            .detach();
    } catch (const std::system_error&) {
        // Without a thread the reminder simply stays silent; the notification has been shown already.
    }
}

void reminder_sound_thread(std::shared_ptr<platform::AudioBackend> audio, std::filesystem::path path) {
    auto output = audio->open_default_output();
    if (!output) return;
    auto file = ReadFile::open(path);
    auto queue = (*output)->make_queue();
    if (!file || !queue) return;
    auto reader = std::make_unique<BufferedReader>(std::move(*file));
    auto sound = audio->decode(std::move(reader));
    if (!sound) return;
    (*queue)->append(std::move(*sound));
    (*queue)->sleep_until_end();
    // The queue goes before the output whose stream it plays on; the path is released last, with the frame.
    queue->reset();
    output->reset();
}

}  // namespace lanternwell::shell
