// The single-instance hand-over's arguments as plain values, apart from the bus that carries them.
#include "platform/linux/instance/single_instance_args.hpp"

#include "platform/linux/common/glib_ptr.hpp"

namespace lanternwell::platform::gtk {

namespace {

// Passing the length lets a view that is not NUL-terminated be read; the copy into std::string is
// made before GCharPtr frees the GLib buffer.
std::string valid_utf8(std::string_view text) {
    GCharPtr valid(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
    return valid.get();
}

}  // namespace

std::vector<std::string> split_argument_block(std::string_view block) {
    std::vector<std::string> args;
    std::string_view::size_type start = 0;
    // Stopping once start reaches the end adds no empty argument after a final NUL: "a\0b\0" and
    // "a\0b" both give "a", "b", "a\0\0b" keeps the empty middle one, and an empty block gives
    // none.
    while (start < block.size()) {
        const auto end = block.find('\0', start);
        args.push_back(valid_utf8(block.substr(start, end - start)));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return args;
}

HandOver read_hand_over(GVariant* parameters) {
    HandOver hand_over;
    GVariantIter* iter = nullptr;
    const gchar* cwd = nullptr;
    g_variant_get(parameters, "(as&s)", &iter, &cwd);
    const GVariantIterPtr owned_iter(iter);
    const gchar* arg = nullptr;
    while (g_variant_iter_next(iter, "&s", &arg)) hand_over.args.emplace_back(arg);
    hand_over.cwd = cwd ? cwd : "";
    return hand_over;
}

}  // namespace lanternwell::platform::gtk
