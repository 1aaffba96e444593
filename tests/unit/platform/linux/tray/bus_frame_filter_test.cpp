/*
 * Checks BusFrameFilter, which reads a stream of D-Bus messages, copies out those within its
 * limits byte for byte and reports the ones it drops. Encode builds each message by hand in the
 * wire format, and feed_in_pieces feeds a stream in slices of a chosen size, so every case also
 * proves that framing does not depend on where the input breaks. A dropped message is reported
 * with its serial, its sender and whether it wants a reply. Framing that no message may have is a
 * fault, after which the filter refuses all further input.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "case_names.hpp"
#include "platform/linux/tray/bus_frame_filter.hpp"

namespace lanternwell::platform::gtk {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Small limits, so that the fixtures stay small.
constexpr BusFrameLimits LIMITS{256, 128};

// One message in the wire format: the fixed header, the header fields (a path, a member, the sender unless it
// is empty, optionally a long interface name to make the fields large), padding to 8, and `body` bytes.
struct Message {
    // 'l' is little-endian and 'B' big-endian.
    char order = 'l';
    // Type 1 is a method call and type 4 a signal.
    std::uint8_t type = 1;
    // Flag 1 says that no reply is expected.
    std::uint8_t flags = 0;
    std::uint32_t serial = 7;
    std::string sender = ":1.42";
    // The number of body bytes to append after the header.
    std::size_t body = 16;
    // When non-zero, an interface field of this many characters is added to make the header fields
    // large.
    std::size_t interface_length = 0;
};

class Writer {
public:
    explicit Writer(char order) : m_big(order == 'B') {}
    void byte(std::uint8_t b) { bytes.push_back(b); }
    // Pads with zeros to the next multiple of `to`, counted from the start of the message.
    void align(std::size_t to) {
        while (bytes.size() % to != 0) byte(0);
    }
    // Aligns to 4 first, as the wire format requires for a 32-bit value, then writes it in the
    // writer's byte order.
    void u32(std::uint32_t v) {
        align(4);
        for (int i = 0; i < 4; ++i) byte(static_cast<std::uint8_t>(v >> (m_big ? 24 - 8 * i : 8 * i)));
    }
    // Overwrites four bytes already written, without aligning, to fill in a length known only
    // later.
    void put_u32_at(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (m_big ? 24 - 8 * i : 8 * i));
    }
    // A header field is an 8-aligned struct of a code byte and a variant; the variant's signature
    // is one type character, written as length 1, the character and a nul. A signature value has a
    // one-byte length, any other string a 32-bit length, and every value ends with a nul.
    void field(std::uint8_t code, char type, const std::string& text) {
        align(8);
        byte(code);
        byte(1);
        byte(static_cast<std::uint8_t>(type));
        byte(0);
        if (type == 'g') {
            byte(static_cast<std::uint8_t>(text.size()));
        } else {
            u32(static_cast<std::uint32_t>(text.size()));
        }
        bytes.insert(bytes.end(), text.begin(), text.end());
        byte(0);
    }
    Bytes bytes;

private:
    bool m_big;
};

// For SMALL: the fixed header and the array length take 16 bytes, the path field ends at 33, the
// member at 59, the sender at 78 and the signature at 88, so the field array length is 88 − 16 =
// 72, and 16 body bytes make 104 in all.
Bytes encode(const Message& m) {
    Writer w(m.order);
    w.byte(static_cast<std::uint8_t>(m.order));
    w.byte(m.type);
    w.byte(m.flags);
    w.byte(1);
    w.u32(static_cast<std::uint32_t>(m.body));
    w.u32(m.serial);
    // The header-field array length is not yet known; it is filled in once the fields are written.
    w.u32(0);
    w.field(1, 'o', "/MenuBar");
    w.field(3, 's', "EventGroup");
    if (m.interface_length > 0) w.field(2, 's', std::string(m.interface_length, 'x'));
    if (!m.sender.empty()) w.field(7, 's', m.sender);
    w.field(8, 'g', "ay");
    w.put_u32_at(12, static_cast<std::uint32_t>(w.bytes.size() - 16));
    w.align(8);
    // Body bytes follow a pattern, so a lost, moved or swapped byte shows when outputs are
    // compared.
    for (std::size_t i = 0; i < m.body; ++i) w.byte(static_cast<std::uint8_t>(i * 7 + 1));
    return w.bytes;
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

struct Fed {
    Bytes out;
    std::vector<DroppedMessage> dropped;
    std::string fault;
};

// The last slice may be shorter than `piece`, and feeding stops at the first fault, which is
// recorded as its message.
Fed feed_in_pieces(const Bytes& stream, std::size_t piece) {
    BusFrameFilter filter(LIMITS);
    Fed fed;
    for (std::size_t at = 0; at < stream.size() && fed.fault.empty(); at += piece) {
        const std::size_t size = std::min(piece, stream.size() - at);
        if (auto result = filter.feed(std::span(stream.data() + at, size), fed.out, fed.dropped); !result)
            fed.fault = result.error().message;
    }
    return fed;
}

struct Dropped {
    std::uint32_t serial;
    std::string sender;
    bool wants_reply;
};

struct FramingCase {
    std::string name;
    Bytes stream;
    Bytes passed;
    std::vector<Dropped> dropped;
};

// Every message has its own serial, so each dropped report can be matched to the message it came
// from.
const Message SMALL{};
const Message SMALL_BIG_ENDIAN{.order = 'B', .serial = 8};
const Message EMPTY_BODY{.serial = 9, .body = 0};
// A body of exactly max_body passes; one byte more is dropped.
const Message AT_LIMIT{.serial = 10, .body = LIMITS.max_body};
const Message LARGE_BODY{.serial = 11, .body = 10000};
const Message LARGE_BODY_BIG_ENDIAN{.order = 'B', .serial = 12, .sender = ":1.7", .body = LIMITS.max_body + 1};
const Message LARGE_SIGNAL{.type = 4, .serial = 13, .body = 5000};
const Message LARGE_NO_REPLY{.flags = 1, .serial = 14, .body = 5000};
const Message LARGE_NO_SENDER{.serial = 15, .sender = "", .body = 5000};
// Its sender field follows the long interface field, and the case expects it reported with an
// empty sender and without a reply.
const Message LARGE_FIELDS{.serial = 16, .body = 0, .interface_length = 3000};

std::vector<FramingCase> framing_cases() {
    return {
        {"small messages of both byte orders pass byte for byte",
         join({encode(SMALL), encode(SMALL_BIG_ENDIAN), encode(EMPTY_BODY), encode(AT_LIMIT)}),
         join({encode(SMALL), encode(SMALL_BIG_ENDIAN), encode(EMPTY_BODY), encode(AT_LIMIT)}),
         {}},
        {"a large body is dropped between the messages around it",
         join({encode(SMALL), encode(LARGE_BODY), encode(SMALL_BIG_ENDIAN)}),
         join({encode(SMALL), encode(SMALL_BIG_ENDIAN)}),
         {{11, ":1.42", true}}},
        {"a body one byte over the limit is dropped, big-endian",
         join({encode(LARGE_BODY_BIG_ENDIAN), encode(SMALL)}),
         encode(SMALL),
         {{12, ":1.7", true}}},
        {"a signal, a call that wants no reply and a call without a sender are dropped unanswered",
         join({encode(LARGE_SIGNAL), encode(LARGE_NO_REPLY), encode(LARGE_NO_SENDER), encode(SMALL)}),
         encode(SMALL),
         {{13, ":1.42", false}, {14, ":1.42", false}, {15, "", false}}},
        {"large header fields are dropped unanswered",
         join({encode(LARGE_FIELDS), encode(SMALL)}),
         encode(SMALL),
         {{16, "", false}}},
    };
}

class BusFrameFilterFraming : public ::testing::TestWithParam<FramingCase> {};

TEST_P(BusFrameFilterFraming, PassesSmallMessagesAndDropsLargeOnesInPiecesOfEverySize) {
    const auto& c = GetParam();
    // The sizes split the input at single bytes, across the 16-byte fixed header and around 8-byte
    // alignment, and the last feeds the whole stream at once.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{8}, std::size_t{15}, std::size_t{16},
                                    std::size_t{17}, std::size_t{100}, c.stream.size()}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        const auto fed = feed_in_pieces(c.stream, piece);
        EXPECT_EQ(fed.fault, "");
        EXPECT_EQ(fed.out, c.passed);
        ASSERT_EQ(fed.dropped.size(), c.dropped.size());
        for (std::size_t i = 0; i < c.dropped.size(); ++i) {
            EXPECT_EQ(fed.dropped[i].serial, c.dropped[i].serial);
            EXPECT_EQ(fed.dropped[i].sender, c.dropped[i].sender);
            EXPECT_EQ(fed.dropped[i].wants_reply, c.dropped[i].wants_reply);
        }
    }
}

// Each instance is named after its case so that a failure says which stream broke.
INSTANTIATE_TEST_SUITE_P(Cases, BusFrameFilterFraming, ::testing::ValuesIn(framing_cases()),
                         [](const auto& c) { return test::case_name(c.index, {c.param.name}); });

TEST(BusFrameFilter, ReportsTheWholeSizeOfADroppedMessage) {
    const Bytes large = encode(LARGE_BODY);
    const auto fed = feed_in_pieces(large, 4096);
    ASSERT_EQ(fed.dropped.size(), 1u);
    // The reported size is the whole encoded message, header and padding included, not only its
    // body.
    EXPECT_EQ(fed.dropped[0].size, large.size());
}

TEST(BusFrameFilter, ADroppedCallIsReportedBeforeItsBodyHasArrived) {
    // The refusal can go out while the rest of the body is still on its way.
    const Bytes large = encode(LARGE_BODY);
    BusFrameFilter filter(LIMITS);
    Bytes out;
    std::vector<DroppedMessage> dropped;
    // 200 bytes hold SMALL's 88-byte header and part of the 10000-byte body, enough to decide the
    // drop; nothing is passed out.
    ASSERT_TRUE(filter.feed(std::span(large.data(), 200), out, dropped));
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_TRUE(dropped[0].wants_reply);
    EXPECT_TRUE(out.empty());
}

// Framing that no message may have: what came before it is passed on, and it and everything after fail.
TEST(BusFrameFilter, FailsOnFramingNoMessageMayHave) {
    // Overwrites bytes at the given offset in a copy of a valid message.
    const auto with = [](std::size_t at, std::initializer_list<std::uint8_t> bytes) {
        Bytes message = encode(SMALL);
        std::copy(bytes.begin(), bytes.end(), message.begin() + static_cast<std::ptrdiff_t>(at));
        return message;
    };
    // The 32-bit values are little-endian like SMALL: a fields length one byte over 64 MiB, and a
    // body of 128 MiB less 16, which with the 88-byte header passes 128 MiB.
    const std::vector<std::pair<std::string, Bytes>> cases = {
        {"byte order", with(0, {'x'})},
        {"protocol version", with(3, {2})},
        {"header fields over 64 MiB", with(12, {0x01, 0x00, 0x00, 0x04})},
        {"message over 128 MiB", with(4, {0xF0, 0xFF, 0xFF, 0x07})},
        {"garbage", Bytes(40, 0xFF)},
    };
    for (const auto& [name, bad] : cases) {
        SCOPED_TRACE(name);
        BusFrameFilter filter(LIMITS);
        Bytes out;
        std::vector<DroppedMessage> dropped;
        const Bytes stream = join({encode(SMALL), bad});
        EXPECT_FALSE(filter.feed(stream, out, dropped));
        EXPECT_EQ(out, encode(SMALL));
        // Once failed, the filter refuses even a valid message and passes nothing more.
        EXPECT_FALSE(filter.feed(encode(SMALL), out, dropped));
        EXPECT_EQ(out, encode(SMALL));
    }
}

}  // namespace
}  // namespace lanternwell::platform::gtk
