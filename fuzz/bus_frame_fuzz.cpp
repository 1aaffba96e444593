// The tray reads every byte its bus connection carries through the framing filter before the bus library sees
// it. The fuzzer picks the bytes and the size of the pieces they arrive in; the filter must come to the same
// passed bytes, dropped messages and verdict however the bytes are cut, and never pass more than it was given.
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/linux/tray/bus_frame_filter.hpp"

using lanternwell::platform::gtk::BusFrameFilter;
using lanternwell::platform::gtk::BusFrameLimits;
using lanternwell::platform::gtk::DroppedMessage;

namespace {

// Small limits, so that short inputs reach both sides of them.
constexpr BusFrameLimits LIMITS{64, 96};

struct Outcome {
    std::vector<std::uint8_t> out;
    std::vector<DroppedMessage> dropped;
    bool ok = true;
};

Outcome run(std::span<const std::uint8_t> bytes, std::size_t piece) {
    BusFrameFilter filter(LIMITS);
    Outcome outcome;
    for (std::size_t at = 0; at < bytes.size() && outcome.ok; at += piece)
        outcome.ok = filter.feed(bytes.subspan(at, std::min(piece, bytes.size() - at)), outcome.out, outcome.dropped)
                         .has_value();
    return outcome;
}

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = data[0] % 32 + 1;
    const std::span bytes(data + 1, size - 1);
    const auto whole = run(bytes, bytes.size() + 1);
    const auto pieces = run(bytes, piece);
    check(whole.out.size() <= bytes.size());
    check(whole.ok == pieces.ok);
    check(whole.out == pieces.out);
    check(whole.dropped.size() == pieces.dropped.size());
    for (std::size_t i = 0; i < whole.dropped.size(); ++i) {
        check(whole.dropped[i].serial == pieces.dropped[i].serial);
        check(whole.dropped[i].sender == pieces.dropped[i].sender);
        check(whole.dropped[i].wants_reply == pieces.dropped[i].wants_reply);
        check(!whole.dropped[i].wants_reply || !whole.dropped[i].sender.empty());
    }
    return 0;
}
