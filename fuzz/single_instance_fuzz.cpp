// A second launch hands its arguments to the first over the bus; both ends treat them as outside bytes. Input:
// one byte choosing the end. The sending end splits the raw argument block into valid UTF-8 arguments, one for
// each NUL-ended piece; the receiving end reads the call's (as s) arguments in D-Bus wire form, untrusted.
#include <cstdlib>
#include <string_view>

#include "platform/linux/common/glib_ptr.hpp"
#include "platform/linux/instance/single_instance_args.hpp"

namespace gtk = lanternwell::platform::gtk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 0) {
        const auto args = gtk::split_argument_block(rest);
        std::size_t pieces = 0;
        for (std::size_t start = 0; start < rest.size(); ++pieces) {
            const auto end = rest.find('\0', start);
            start = end == std::string_view::npos ? rest.size() : end + 1;
        }
        if (args.size() != pieces) std::abort();
        for (const auto& arg : args) {
            if (!g_utf8_validate(arg.data(), static_cast<gssize>(arg.size()), nullptr)) std::abort();
        }
        return 0;
    }
    const gtk::GBytesPtr bytes(g_bytes_new(rest.data(), rest.size()));
    const gtk::GVariantPtr parameters(
        g_variant_ref_sink(g_variant_new_from_bytes(G_VARIANT_TYPE("(ass)"), bytes.get(), FALSE)));
    const gtk::HandOver hand_over = gtk::read_hand_over(parameters.get());
    for (const auto& arg : hand_over.args) {
        if (!g_utf8_validate(arg.data(), static_cast<gssize>(arg.size()), nullptr)) std::abort();
    }
    if (!g_utf8_validate(hand_over.cwd.data(), static_cast<gssize>(hand_over.cwd.size()), nullptr)) std::abort();
    return 0;
}
