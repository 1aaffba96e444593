/*
 * Splits the byte stream from the bus into messages using only each 16-byte fixed header, and
 * either passes a message on unchanged or drops it, with a state machine that persists across feed
 * calls. feed gathers the fixed header; start_message checks the byte order mark, version and
 * lengths and chooses pass, fields or skip. For a drop whose header fields are small enough,
 * drop_with_fields looks for the sender in them and records the drop, and the rest of the message
 * is then skipped. Once framing is refused the filter stays failed and returns the same fault from
 * every later call.
 */
#include "platform/linux/tray/bus_frame_filter.hpp"

#include <algorithm>
#include <optional>
#include <string_view>

namespace lanternwell::platform::gtk {

namespace {

// The limits of the D-Bus wire format itself: an array (the header fields) of at most 64 MiB, a message of at
// most 128 MiB. A length beyond them is not a message, and the bus library would close the connection for it.
constexpr std::uint64_t MAX_ARRAY = std::uint64_t{1} << 26;
constexpr std::uint64_t MAX_MESSAGE = std::uint64_t{1} << 27;
// Constants of the D-Bus header: message type 1 is a method call, flag bit 0x1 is
// NO_REPLY_EXPECTED, and header field code 7 is the sender.
constexpr std::uint8_t METHOD_CALL = 1;
constexpr std::uint8_t NO_REPLY_EXPECTED = 0x1;
constexpr std::uint8_t SENDER_FIELD = 7;

// Assembles four bytes in the message's byte order; bytes 10 00 00 00 read as 16 when
// little-endian and as 268435456 when big-endian.
std::uint32_t read_u32(const std::uint8_t* p, bool big_endian) {
    if (big_endian)
        return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
    return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
}

// Rounds up to a multiple of `to`: align(17, 8) is 24, and align(16, 8) stays 16.
std::uint64_t align(std::uint64_t offset, std::uint64_t to) { return (offset + to - 1) / to * to; }

// Finds the sender's name in the header fields, an array of (code, variant) structures that each start at a
// multiple of 8. The fields begin at offset 16 of the message, itself a multiple of 8, so offsets into them
// align as offsets into the message do. Only the types of the header fields that D-Bus defines can be
// stepped over; a field of another type ends the search.
std::optional<std::string> find_sender(std::span<const std::uint8_t> fields, bool big_endian) {
    std::size_t pos = 0;
    const std::size_t end = fields.size();
    while (true) {
        pos = align(pos, 8);
        if (pos + 2 > end) return std::nullopt;
        const std::uint8_t code = fields[pos];
        const std::size_t signature_length = fields[pos + 1];
        pos += 2;
        // Each field's variant signature must be exactly one type character followed by its nul;
        // anything longer or malformed ends the search.
        if (signature_length != 1 || pos + 2 > end || fields[pos + 1] != 0) return std::nullopt;
        const char type = static_cast<char>(fields[pos]);
        pos += 2;
        switch (type) {
            case 's':
            case 'o': {
                // Strings and object paths are a 4-aligned 32-bit length, the bytes, and a
                // trailing nul.
                pos = align(pos, 4);
                if (pos + 4 > end) return std::nullopt;
                const std::uint64_t length = read_u32(fields.data() + pos, big_endian);
                pos += 4;
                // The length is widened to 64 bits, so adding 1 cannot wrap, and pos is at most
                // end here, so end - pos cannot underflow.
                if (length + 1 > end - pos) return std::nullopt;
                // Only the sender field counts, and only when it is typed as a string; a sender
                // that is present but empty is turned away by drop_with_fields.
                if (code == SENDER_FIELD && type == 's')
                    return std::string(reinterpret_cast<const char*>(fields.data() + pos), length);
                pos += length + 1;
                break;
            }
            case 'g': {
                if (pos + 1 > end) return std::nullopt;
                const std::size_t length = fields[pos];
                // A signature is a one-byte length, its characters and a nul. This advance and the
                // fixed-size ones below are not bounds-checked themselves; going past end is
                // caught by the check at the top of the loop.
                pos += length + 2;
                break;
            }
            case 'u':
            // u and i are four 4-aligned bytes; y is a single byte.
            case 'i': pos = align(pos, 4) + 4; break;
            case 'y': pos += 1; break;
            default: return std::nullopt;
        }
    }
}

}  // namespace

Result<void> BusFrameFilter::feed(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out,
                                  std::vector<DroppedMessage>& dropped) {
    // Needed because an empty span would otherwise skip the loop and report success for a failed
    // filter.
    if (m_state == State::failed) return fail(m_fault);
    while (!bytes.empty()) {
        switch (m_state) {
            case State::failed: return fail(m_fault);
            case State::header: {
                // The fixed header may arrive split across calls, for example 10 bytes now and 6
                // later; m_header_size remembers how far it has got.
                const std::size_t take = std::min(bytes.size(), m_header.size() - m_header_size);
                std::copy_n(bytes.begin(), take, m_header.begin() + static_cast<std::ptrdiff_t>(m_header_size));
                m_header_size += take;
                bytes = bytes.subspan(take);
                if (m_header_size < m_header.size()) break;
                m_header_size = 0;
                // start_message may set the failed state and return its fault, or record a drop at
                // once for a message with no header fields.
                if (auto started = start_message(out, dropped); !started) return started;
                break;
            }
            case State::pass: {
                const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), m_remaining));
                out.insert(out.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
                m_remaining -= take;
                bytes = bytes.subspan(take);
                break;
            }
            case State::fields: {
                // Bytes of the header fields count against m_remaining as well, so the padding and
                // body left after them are skipped by the skip state.
                const std::size_t take = std::min(bytes.size(), m_fields_length - m_fields.size());
                m_fields.insert(m_fields.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
                m_remaining -= take;
                bytes = bytes.subspan(take);
                if (m_fields.size() == m_fields_length) drop_with_fields(dropped);
                break;
            }
            case State::skip: {
                const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), m_remaining));
                m_remaining -= take;
                bytes = bytes.subspan(take);
                break;
            }
        }
        // This runs in the same iteration that finished the header, so a message whose fixed
        // header is all there is goes straight back to the header state.
        if (m_state != State::header && m_state != State::failed && m_remaining == 0) m_state = State::header;
    }
    return {};
}

Result<void> BusFrameFilter::start_message(std::vector<std::uint8_t>& out, std::vector<DroppedMessage>& dropped) {
    // Every refusal makes the filter stay failed and keeps its text for later calls.
    const auto refuse = [this](std::string fault) {
        m_state = State::failed;
        m_fault = std::move(fault);
        return fail(m_fault);
    };
    // Byte 0 is 'l' for little-endian or 'B' for big-endian, and byte 3 is the protocol version.
    // The body length sits at offset 4, the serial at 8 and the length of the header-field array
    // at 12.
    const std::uint8_t order = m_header[0];
    if (order != 'l' && order != 'B') return refuse("a message from the bus has no valid byte order mark");
    if (m_header[3] != 1) return refuse("a message from the bus has an unknown protocol version");
    m_big_endian = order == 'B';
    const std::uint64_t body = read_u32(m_header.data() + 4, m_big_endian);
    const std::uint64_t fields = read_u32(m_header.data() + 12, m_big_endian);
    // The header fields are padded so the body starts on a multiple of 8. For fields of 100 bytes,
    // header_end is align(116, 8) = 120; with a 50-byte body the message is 170 bytes and
    // m_remaining is 154.
    const std::uint64_t header_end = align(m_header.size() + fields, 8);
    // Both lengths are widened to 64 bits before adding, so even the largest 32-bit values cannot
    // wrap past the limit check.
    if (fields > MAX_ARRAY || header_end + body > MAX_MESSAGE)
        return refuse("a message from the bus is longer than any message may be");
    m_remaining = header_end + body - m_header.size();

    if (fields <= m_limits.max_fields && body <= m_limits.max_body) {
        // The fixed header has been held back until now, so it is passed on first and the rest of
        // the message follows in the pass state.
        out.insert(out.end(), m_header.begin(), m_header.end());
        m_state = State::pass;
        return {};
    }
    m_current = DroppedMessage{};
    m_current.serial = read_u32(m_header.data() + 8, m_big_endian);
    m_current.size = header_end + body;
    // A reply is wanted only for a method call without NO_REPLY_EXPECTED and with a nonzero
    // serial.
    m_wants_reply = m_header[1] == METHOD_CALL && (m_header[2] & NO_REPLY_EXPECTED) == 0 && m_current.serial != 0;
    if (fields > m_limits.max_fields) {
        // The sender may sit anywhere in fields too large to keep, so this one goes unanswered.
        dropped.push_back(m_current);
        m_state = State::skip;
        return {};
    }
    m_fields.clear();
    m_fields_length = static_cast<std::size_t>(fields);
    m_state = State::fields;
    // With no fields to collect, the drop is recorded in the same call that completed the header.
    if (m_fields_length == 0) drop_with_fields(dropped);
    return {};
}

// The sender and wants_reply are set together and only when a non-empty sender is found, so a drop
// whose sender is unknown never claims to want a reply.
void BusFrameFilter::drop_with_fields(std::vector<DroppedMessage>& dropped) {
    if (auto sender = find_sender(m_fields, m_big_endian); sender && !sender->empty()) {
        m_current.sender = std::move(*sender);
        m_current.wants_reply = m_wants_reply;
    }
    dropped.push_back(std::move(m_current));
    m_fields.clear();
    // Returns the memory of a fields buffer of up to max_fields bytes while the rest of the
    // message is skipped.
    m_fields.shrink_to_fit();
    m_state = State::skip;
}

}  // namespace lanternwell::platform::gtk
