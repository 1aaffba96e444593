/*
 * Tests the study reminder: the eight fixed message texts, how the clock picks one of them, and
 * send_study_reminder, which shows a notification and plays a sound on its own thread. The sound
 * tests run against the fake platform, whose journal records each audio step. Because the sound
 * thread finishes after send_study_reminder returns, they wait for a journal line such as the
 * output release before checking. The StudyReminder fixture gives every test a temporary resource
 * folder holding a sound file.
 */
#include "shell/reminders.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include <unistd.h>

#include "fake_platform.hpp"

namespace lanternwell::shell {
namespace {

using namespace std::chrono;

// Counts the code points of a UTF-8 text that equal `code_point`.
std::size_t count_code_point(std::string_view text, char32_t code_point) {
    std::size_t found = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The length comes from the lead byte alone: below 0x80 one byte, below 0xE0 two, below
        // 0xF0 three, otherwise four.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four. For example, C3 A9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
        char32_t value = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) value = (value << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        if (value == code_point) ++found;
        i += length;
    }
    return found;
}

TEST(ReminderMessages, HaveTheirByteLengthsAndCharacters) {
    struct Expected {
        std::size_t bytes;
        std::u32string_view must_hold;  // the code points that distinguish this text, each exactly once
    };
    // Holds one entry per REMINDER_MESSAGES index, in order. A mismatch is reported with the index
    // from SCOPED_TRACE.
    const Expected expected[8] = {
        {70, U"\U0001F525"},       {102, U"\u2014\U0001F9E0"}, {71, U"\U0001F3AF"}, {71, U"\u2014\u2728!"},
        {86, U"\u2026\U0001F989"}, {68, U"\U0001F4C8"},        {74, U"\U0001F525"}, {85, U"\u2014\u23F3"},
    };
    for (std::size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const std::string_view text = REMINDER_MESSAGES[i];
        EXPECT_EQ(text.size(), expected[i].bytes);
        for (const char32_t c : expected[i].must_hold) EXPECT_EQ(count_code_point(text, c), 1u);
        EXPECT_EQ(count_code_point(text, U'\uFE0F'), 0u) << "emoji carry no variation selector";
        EXPECT_EQ(count_code_point(text, U'\u2019'), 0u) << "apostrophes are ASCII";
        EXPECT_EQ(text.find('\n'), std::string_view::npos);
        EXPECT_NE(text.front(), ' ');
        EXPECT_NE(text.back(), ' ');
    }
}

TEST(ReminderIndex, IsTheSubSecondNanosecondsModuloEight) {
    const system_clock::time_point epoch{};
    struct Case {
        system_clock::duration since_epoch;
        std::size_t index;
    };
    // Only the sub-second nanoseconds count. 13 ns gives 13 % 8 = 5 with or without whole seconds
    // added, and 999'999'999 % 8 = 7. Both times before the epoch here give 0.
    const Case cases[] = {
        {nanoseconds(13), 5},
        {nanoseconds(0), 0},
        {seconds(1'700'000'000) + nanoseconds(13), 5},
        {seconds(1'700'000'000), 0},
        {seconds(42) + nanoseconds(999'999'999), 7},
        {-nanoseconds(1), 0},
        {-hours(24 * 365) + nanoseconds(13), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.since_epoch.count());
        EXPECT_EQ(reminder_index(epoch + c.since_epoch), c.index);
    }
    std::set<std::size_t> reached;
    // Eight consecutive nanoseconds reach all eight indices, so every message can be chosen.
    for (int tick = 0; tick < 8; ++tick) reached.insert(reminder_index(epoch + seconds(7) + nanoseconds(tick)));
    EXPECT_EQ(reached.size(), 8u);
}

// A resource folder that holds a reminder sound, so that the sound thread gets as far as the decoder.
class StudyReminder : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name holds the pid and the test name, so concurrent test processes and
        // successive tests never share files.
        m_folder = std::filesystem::temp_directory_path() /
                   ("lw-reminder-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder / "sounds");
        std::ofstream(m_folder / "sounds" / "reminder.wav") << "RIFF....WAVE";
        reset();
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }
    // fake::reset runs first and resource_dir is set after it, so each reset in a loop keeps
    // pointing the fake at this folder.
    void reset() {
        fake::reset();
        fake::platform().resource_dir = m_folder;
    }

    std::filesystem::path m_folder;
};

TEST_F(StudyReminder, ShowsTheTitleAndOneTextThenPlaysTheSound) {
    auto app = fake::make_app();
    send_study_reminder(*app);
    // Releasing the output is the sound thread's last step, so once it is journalled both the
    // notification and the playback are done.
    ASSERT_TRUE(fake::platform().wait_for("audio output released"));

    const auto shown = fake::platform().notifications();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Lanternwell");
    ASSERT_TRUE(shown[0].body.has_value());
    EXPECT_NE(std::ranges::find(REMINDER_MESSAGES, *shown[0].body), REMINDER_MESSAGES.end());
    // Exactly one decoder reader was created, with capacity 8192.
    EXPECT_EQ(fake::platform().decoder_reader_capacities(), std::vector<std::size_t>{8192});
}

TEST_F(StudyReminder, AFailedNotificationStillPlaysTheSoundAndLeavesTheWindowAlone) {
    auto app = fake::make_app();
    fake::platform().fail.notification_show = true;
    send_study_reminder(*app);
    ASSERT_TRUE(fake::platform().wait_for("audio output released"));

    EXPECT_TRUE(fake::platform().notifications().empty());
    EXPECT_TRUE(fake::platform().journal("window").empty());
    // The sound thread follows its steps in order and releases the queue before the output.
    const auto audio = fake::platform().journal("audio");
    const std::vector<std::string> steps = {"audio open",   "audio queue",          "audio decode",
                                            "audio append", "audio played",         "audio queue released",
                                            "audio output released"};
    EXPECT_EQ(audio, steps);
}

TEST_F(StudyReminder, EndsSilentlyWhereTheSoundCannotStart) {
    struct Case {
        const char* name;
        void (*arrange)(fake::Failures&);
        const char* last_step;  // the last journal line of the attempt
    };
    // The first case ends at resolving the sound and the second at the open attempt. The last two
    // still release the output they opened. A notification is shown in every case.
    const Case cases[] = {
        {"no resource folder", [](fake::Failures& f) { f.resolve_resource = true; }, "resolve sounds/reminder.wav"},
        {"no output", [](fake::Failures& f) { f.audio_output = true; }, "audio open"},
        {"no queue", [](fake::Failures& f) { f.audio_queue = true; }, "audio output released"},
        {"not audio", [](fake::Failures& f) { f.audio_decode = true; }, "audio output released"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        auto app = fake::make_app();
        c.arrange(fake::platform().fail);
        send_study_reminder(*app);
        ASSERT_TRUE(fake::platform().wait_for(c.last_step));
        EXPECT_EQ(fake::platform().notifications().size(), 1u);
        EXPECT_TRUE(fake::platform().journal("audio played").empty());
    }
}

TEST_F(StudyReminder, ABurstPlaysAFewSoundsAtOnceAndShowsEveryNotification) {
    auto app = fake::make_app();
    // Holding playback keeps each started sound busy, so the number of sounds running at once can
    // be read off the journal.
    fake::platform().hold_playback(true);
    for (int i = 0; i < 10; ++i) send_study_reminder(*app);
    // Ten requests start four sounds; the other six get no sound while four play, yet all ten
    // notifications appear.
    ASSERT_TRUE(fake::platform().wait_for_count("audio append", 4));
    EXPECT_EQ(fake::platform().notifications().size(), 10u);
    EXPECT_EQ(fake::platform().journal("audio open").size(), 4u);

    // Once the sounds have played out there is room again: the next reminder sounds.
    fake::platform().hold_playback(false);
    ASSERT_TRUE(fake::platform().wait_for_count("audio output released", 4));
    const auto sounded = [] { return fake::platform().journal("audio open").size() > 4; };
    // Retries every 10 ms for up to 500 attempts, about five seconds, because the freed place may
    // come back only after the fourth output release is journalled.
    for (int attempt = 0; attempt < 500 && !sounded(); ++attempt) {
        // The last sound thread gives its place back just after it has released its output.
        send_study_reminder(*app);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(sounded());
    // The fifth sound ends with its own output release.
    EXPECT_TRUE(fake::platform().wait_for_count("audio output released", 5));
}

}  // namespace
}  // namespace lanternwell::shell
