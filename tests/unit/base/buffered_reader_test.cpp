/*
 * Tests BufferedReader on a 20000-byte temporary file, reading in chunks that cross its 8192-byte
 * buffer, seeking back and forth, and reading past the end, plus ReadFile::open on a missing path.
 */
#include "base/buffered_reader.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <cstring>
#include <numeric>

namespace lanternwell {
namespace {

class BufferedReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The run's random seed goes into the file name, so runs with different seeds use
        // different files.
        m_path = std::filesystem::temp_directory_path() /
                 ("lw-reader-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".bin");
        m_bytes.resize(20000);
        // The elements are unsigned char, so the count wraps: byte i holds i % 256, and
        // m_bytes[target] is the expected value at any offset.
        std::iota(m_bytes.begin(), m_bytes.end(), 0);
        std::ofstream(m_path, std::ios::binary).write(reinterpret_cast<const char*>(m_bytes.data()), m_bytes.size());
    }
    void TearDown() override { std::filesystem::remove(m_path); }

    std::filesystem::path m_path;
    std::vector<unsigned char> m_bytes;
};

TEST_F(BufferedReaderTest, ReadsSmallAndLargeChunksAcrossBufferEdgesAndSeeks) {
    auto file = ReadFile::open(m_path);
    ASSERT_TRUE(file);
    BufferedReader reader(std::move(*file));
    EXPECT_EQ(reader.capacity(), 8192u);
    EXPECT_EQ(reader.length(), 20000);

    std::vector<std::byte> out(20000);
    std::size_t at = 0;
    // Running positions: 3, then 8193 (one past the first buffer's end), then 17193; the last
    // chunk is cut by the min to 2807 bytes, reaching 20000.
    for (std::size_t chunk : {std::size_t{3}, std::size_t{8190}, std::size_t{9000}, std::size_t{5000}}) {
        at += reader.read(std::span(out).subspan(at, std::min(chunk, out.size() - at)));
        EXPECT_EQ(reader.tell(), static_cast<std::int64_t>(at));
    }
    ASSERT_EQ(at, 20000u);
    EXPECT_EQ(std::memcmp(out.data(), m_bytes.data(), out.size()), 0);
    // At the end of the file a read returns 0 bytes.
    EXPECT_EQ(reader.read(std::span(out).first(10)), 0u);

    // The targets cover both ends of the file and the start of the second buffer, at 8192.
    for (std::int64_t target : {std::int64_t{10}, std::int64_t{19999}, std::int64_t{8192}, std::int64_t{0}}) {
        ASSERT_TRUE(reader.seek(target));
        std::byte b{};
        ASSERT_EQ(reader.read(std::span(&b, 1)), 1u);
        EXPECT_EQ(static_cast<unsigned char>(b), m_bytes[target]);
    }
    EXPECT_FALSE(reader.seek(-1));
}

// A read that bypasses the buffer leaves nothing in it that belongs to the new position, so a short seek back
// afterwards must read from the file and not from what the buffer held before.
TEST_F(BufferedReaderTest, SeekBackAfterADirectReadReadsTheFile) {
    auto file = ReadFile::open(m_path);
    ASSERT_TRUE(file);
    BufferedReader reader(std::move(*file));
    std::vector<std::byte> out(9000);
    ASSERT_EQ(reader.read(std::span(out).first(3)), 3u);
    // 3 + 8189 fills the 8192-byte buffer exactly, so the next 9000-byte read is larger than the
    // buffer.
    ASSERT_EQ(reader.read(std::span(out).first(8189)), 8189u);
    ASSERT_EQ(reader.read(std::span(out)), 9000u);
    ASSERT_EQ(reader.tell(), 17192);

    for (std::int64_t target : {std::int64_t{17000}, std::int64_t{17192}, std::int64_t{9000}}) {
        ASSERT_TRUE(reader.seek(target));
        std::byte b{};
        ASSERT_EQ(reader.read(std::span(&b, 1)), 1u);
        EXPECT_EQ(static_cast<unsigned char>(b), m_bytes[target]) << "after a seek to " << target;
    }
}

TEST(ReadFile, MissingFileIsAnErrorNotACrash) {
    EXPECT_FALSE(ReadFile::open("/nonexistent/lanternwell/reminder.wav"));
}

}  // namespace
}  // namespace lanternwell
