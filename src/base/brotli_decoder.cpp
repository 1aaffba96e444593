#include "base/brotli_decoder.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include <brotli/decode.h>

namespace lanternwell {

namespace {

struct DecoderDeleter {
    void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

}  // namespace

std::optional<std::vector<std::uint8_t>> brotli_decode(std::span<const std::uint8_t> stream,
                                                       std::size_t first_capacity) {
    const std::unique_ptr<BrotliDecoderState, DecoderDeleter> state(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!state) return std::nullopt;

    std::vector<std::uint8_t> result;
    result.reserve(first_capacity);

    std::array<std::uint8_t, BROTLI_BUFFER_SIZE> input{};
    std::array<std::uint8_t, BROTLI_BUFFER_SIZE> output{};
    std::size_t consumed = 0;  // bytes of `stream` copied into the input buffer so far
    std::size_t available_in = 0;
    const std::uint8_t* next_in = input.data();

    for (;;) {
        if (available_in == 0 && consumed < stream.size()) {
            available_in = std::min(input.size(), stream.size() - consumed);
            std::memcpy(input.data(), stream.data() + consumed, available_in);
            consumed += available_in;
            next_in = input.data();
        }
        std::size_t available_out = output.size();
        std::uint8_t* next_out = output.data();
        const BrotliDecoderResult status = BrotliDecoderDecompressStream(
            state.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
        result.insert(result.end(), output.data(), next_out);

        switch (status) {
        case BROTLI_DECODER_RESULT_SUCCESS:
            // Bytes after the end of the stream mean the stored data is not the one stream it should be.
            if (available_in != 0 || consumed != stream.size()) return std::nullopt;
            return result;
        case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
            break;
        case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
            // The decoder has taken every byte it was given; with nothing left the stream was cut short.
            if (consumed == stream.size()) return std::nullopt;
            break;
        case BROTLI_DECODER_RESULT_ERROR:
        default:
            return std::nullopt;
        }
    }
}

}  // namespace lanternwell
