#include "base/brotli_decoder.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "brotli_test.hpp"

namespace lanternwell {
namespace {

using test::brotli_compress;

std::vector<std::uint8_t> random_bytes(std::size_t size) {
    std::mt19937 generator(7);
    std::vector<std::uint8_t> bytes(size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(generator());
    return bytes;
}

std::vector<std::uint8_t> repeated_text(std::size_t size) {
    const std::string line = "Lanternwell: learn Chinese, one lantern at a time.\r\n";
    std::vector<std::uint8_t> bytes;
    while (bytes.size() < size) bytes.insert(bytes.end(), line.begin(), line.end());
    bytes.resize(size);
    return bytes;
}

TEST(BrotliDecode, RoundTripsStreamsOfEveryShape) {
    // Empty input; less than one buffer; exactly one buffer; incompressible data that fills many input buffers;
    // a stream far smaller than its output, so the result grows from a small first capacity.
    const std::vector<std::vector<std::uint8_t>> inputs = {
        {}, test::bytes_of("<p>hi</p>"), repeated_text(BROTLI_BUFFER_SIZE), random_bytes(100'000),
        repeated_text(1'000'000)};
    for (const auto& input : inputs) {
        const auto stream = brotli_compress(input);
        const auto decoded = brotli_decode(stream, stream.size());
        ASSERT_TRUE(decoded.has_value()) << "input of " << input.size() << " bytes";
        EXPECT_EQ(*decoded, input) << "input of " << input.size() << " bytes";
    }
}

TEST(BrotliDecode, EveryCutOfALongStreamGivesNothing) {
    const auto stream = brotli_compress(random_bytes(3 * BROTLI_BUFFER_SIZE + 100));
    ASSERT_GT(stream.size(), 3 * BROTLI_BUFFER_SIZE);
    // Cuts on and around the input buffer's boundaries, where a refill could hide the missing end.
    for (const std::size_t length : {std::size_t{0}, std::size_t{1}, BROTLI_BUFFER_SIZE - 1, BROTLI_BUFFER_SIZE,
                                     BROTLI_BUFFER_SIZE + 1, 2 * BROTLI_BUFFER_SIZE, stream.size() - 1}) {
        EXPECT_FALSE(brotli_decode(std::span(stream).first(length), stream.size())) << "cut at " << length;
    }
}

TEST(BrotliDecode, RejectsWhatIsNotOneBrotliStream) {
    auto with_trailing = brotli_compress("complete stream");
    with_trailing.push_back(0);
    const std::vector<std::vector<std::uint8_t>> streams = {
        test::bytes_of("<!DOCTYPE html><html></html>"),  // a page stored without compression
        {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},
        with_trailing,
    };
    for (const auto& stream : streams) EXPECT_FALSE(brotli_decode(stream, stream.size()));
}

}  // namespace
}  // namespace lanternwell
