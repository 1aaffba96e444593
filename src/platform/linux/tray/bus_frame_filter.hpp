#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/error.hpp"

namespace lanternwell::platform::gtk {

// How large a message the tray lets through to the bus library. Anything bigger is dropped while it streams in.
struct BusFrameLimits {
    std::uint32_t max_body = 0;
    std::uint32_t max_fields = 0;
};

// A message the filter dropped, with what an error reply to it needs. `sender` is empty when it could not be
// read: the header fields were too large to keep, or held a field the filter cannot step over.
struct DroppedMessage {
    std::uint32_t serial = 0;
    std::uint64_t size = 0;
    std::string sender;
    bool wants_reply = false;
};

// Reads the framing of D-Bus messages as they arrive from the bus and passes every message within the limits on
// byte for byte, so that the bus library decodes only what is small enough. The framing alone decides: the fixed
// header says how long the header fields and the body are before any of them has arrived, so a dropped message
// costs no memory beyond its header fields, and those only when they are within the limit.
class BusFrameFilter {
public:
    explicit BusFrameFilter(BusFrameLimits limits) : m_limits(limits) {}

    // Takes the next bytes from the bus, in pieces of any size. The bytes to pass on are appended to `out`, and
    // each message that is dropped is appended to `dropped` as soon as its header is known. Framing that no
    // message may have fails this call and every later one.
    Result<void> feed(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out,
                      std::vector<DroppedMessage>& dropped);

private:
    enum class State { header, pass, fields, skip, failed };

    Result<void> start_message(std::vector<std::uint8_t>& out, std::vector<DroppedMessage>& dropped);
    void drop_with_fields(std::vector<DroppedMessage>& dropped);

    BusFrameLimits m_limits;
    State m_state = State::header;
    std::array<std::uint8_t, 16> m_header{};
    std::size_t m_header_size = 0;
    // What is left of the current message after its fixed header, in the pass, fields and skip states.
    std::uint64_t m_remaining = 0;
    std::vector<std::uint8_t> m_fields;
    std::size_t m_fields_length = 0;
    DroppedMessage m_current;
    bool m_wants_reply = false;
    bool m_big_endian = false;
    std::string m_fault;
};

}  // namespace lanternwell::platform::gtk
