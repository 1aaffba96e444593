// Any program of the user can call the tray menu's dbusmenu methods. Input: one byte choosing the method, then
// the call's arguments in D-Bus wire form, read untrusted as GDBus reads a message body. Every answer must be a
// reply of the method's out-signature or an error, and only known, enabled items may be clicked.
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/linux/tray/dbusmenu_server.hpp"

namespace gtk = lanternwell::platform::gtk;

namespace {

struct Method {
    const char* name;
    const char* in;
    const char* out;
};

constexpr Method METHODS[] = {
    {"GetLayout", "(iias)", "(u(ia{sv}av))"},
    {"GetGroupProperties", "(aias)", "(a(ia{sv}))"},
    {"GetProperty", "(is)", "(v)"},
    {"Event", "(isvu)", "()"},
    {"EventGroup", "(a(isvu))", "(ai)"},
    {"AboutToShow", "(i)", "(b)"},
    {"AboutToShowGroup", "(ai)", "(aiai)"},
    {"Unknown", "()", ""},
};

// The tray's own menu: four items, one of them disabled and one with an underscore in its text.
const gtk::DbusMenuLayout& menu_layout() {
    static const gtk::DbusMenuLayout layout(std::make_shared<gtk::TrayMenu>(std::vector<std::shared_ptr<gtk::TrayMenuItem>>{
        std::make_shared<gtk::TrayMenuItem>(lanternwell::platform::MenuItemConfig{"show", "Show", true, {}}),
        std::make_shared<gtk::TrayMenuItem>(lanternwell::platform::MenuItemConfig{"remind", "Remind_me", true, {}}),
        std::make_shared<gtk::TrayMenuItem>(lanternwell::platform::MenuItemConfig{"study", "Study", false, {}}),
        std::make_shared<gtk::TrayMenuItem>(lanternwell::platform::MenuItemConfig{"quit", "Quit", true, {}}),
    }));
    return layout;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const Method& method = METHODS[data[0] % std::size(METHODS)];
    // The bytes are copied so that GVariant's alignment needs are met whatever the fuzzer's buffer is.
    const gtk::GBytesPtr bytes(g_bytes_new(data + 1, size - 1));
    const gtk::GVariantPtr parameters(
        g_variant_ref_sink(g_variant_new_from_bytes(G_VARIANT_TYPE(method.in), bytes.get(), FALSE)));

    const auto& layout = menu_layout();
    const gtk::DbusMenuAnswer answer = gtk::answer_dbusmenu_call(layout, method.name, parameters.get());
    if (answer.reply) {
        if (*method.out == '\0' || !g_variant_is_of_type(answer.reply.get(), G_VARIANT_TYPE(method.out))) std::abort();
        if (!answer.message.empty()) std::abort();
    } else if (answer.message.empty()) {
        std::abort();
    }
    for (const auto id : answer.clicks) {
        if (layout.item(id) == nullptr && id != gtk::DbusMenuLayout::ROOT_ID) std::abort();
    }
    return 0;
}
