// The embedded pages are stored brotli-compressed. The streaming decoder must give exactly what brotli's own
// decoder gives for the whole stream at once, or nothing when that one fails or finds bytes after the end.
// Streams that expand beyond a small bound are left out: a decompression bomb only costs the harness memory.
#include <brotli/decode.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "base/brotli_decoder.hpp"

namespace {

constexpr std::size_t MAX_OUTPUT = 4 * 1024 * 1024;

struct Reference {
    bool too_large = false;
    std::optional<std::vector<std::uint8_t>> output;
};

Reference decode_at_once(const std::uint8_t* data, std::size_t size) {
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    Reference reference;
    std::vector<std::uint8_t> out;
    std::size_t available_in = size;
    const std::uint8_t* next_in = data;
    BrotliDecoderResult status = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    while (status == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
        std::size_t available_out = 0;
        status = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, nullptr, nullptr);
        std::size_t taken = 0;
        const std::uint8_t* chunk = BrotliDecoderTakeOutput(state, &taken);
        out.insert(out.end(), chunk, chunk + taken);
        if (out.size() > MAX_OUTPUT) {
            reference.too_large = true;
            break;
        }
    }
    if (status == BROTLI_DECODER_RESULT_SUCCESS && available_in == 0) reference.output = std::move(out);
    BrotliDecoderDestroyInstance(state);
    return reference;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Reference reference = decode_at_once(data, size);
    if (reference.too_large) return 0;
    // The first capacity is only a hint; any value must give the same result.
    const auto decoded = lanternwell::brotli_decode({data, size}, size % 3 == 0 ? 0 : size);
    if (decoded != reference.output) std::abort();
    return 0;
}
