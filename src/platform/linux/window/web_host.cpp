#include "platform/linux/window/web_host.hpp"

#include <string>

#include <glib/gstdio.h>

#include "host/page_scripts.hpp"
#include "host/script_scope.hpp"
#include "platform/linux/window/application.hpp"
#include "platform/linux/window/bridge.hpp"
#include "platform/linux/window/local_scheme.hpp"

namespace lanternwell::platform::gtk {

using host::guarded_script;
using host::RELAY_SCRIPT;
using host::script_scope;
using host::ScriptScope;

namespace {

// A null-terminated array of C strings over `texts`, as the engine's pattern lists take them; null for none.
class PatternList {
public:
    explicit PatternList(const std::vector<std::string>& texts) {
        for (const auto& text : texts) m_pointers.push_back(text.c_str());
        m_pointers.push_back(nullptr);
    }
    const gchar* const* get() const { return m_pointers.size() > 1 ? m_pointers.data() : nullptr; }

private:
    std::vector<const gchar*> m_pointers;
};

void add_script(WebKitUserContentManager* content, std::string_view source, bool top_frame_only,
                const char* world, const ScriptScope* scope = nullptr) {
    const std::string text = scope ? guarded_script(*scope, source) : std::string(source);
    const auto frames = top_frame_only ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES;
    const std::vector<std::string> none;
    const PatternList allow(scope ? scope->allow : none);
    const PatternList block(scope ? scope->block : none);
    const GlibHandle<WebKitUserScript, webkit_user_script_unref> script(
        world ? webkit_user_script_new_for_world(text.c_str(), frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                 world, allow.get(), block.get())
              : webkit_user_script_new(text.c_str(), frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                       allow.get(), block.get()));
    webkit_user_content_manager_add_script(content, script.get());
}

// The pages' storage and the web cache (its HTTP records and HSTS store among them) are the learner's alone:
// both folders are made private before the web view writes into them, also where an earlier run left one open
// to other users.
void make_private_folder(const char* path) {
    g_mkdir_with_parents(path, 0700);
    g_chmod(path, 0700);
}

}  // namespace

WebHost::WebHost(GtkApp& app) : m_app(app) {
    const auto& identifier = app.context().config.identifier;
    GCharPtr data_dir(g_build_filename(g_get_user_data_dir(), identifier.c_str(), nullptr));
    GCharPtr cache_dir(g_build_filename(g_get_user_cache_dir(), identifier.c_str(), nullptr));
    make_private_folder(data_dir.get());
    make_private_folder(cache_dir.get());
    m_data.reset(WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory",
                                                          data_dir.get(), "base-cache-directory", cache_dir.get(),
                                                          nullptr)));
    m_context.reset(webkit_web_context_new_with_website_data_manager(m_data.get()));

    // Cookies are kept across runs like the rest of the pages' storage.
    GCharPtr cookies(g_build_filename(data_dir.get(), "cookies.sqlite", nullptr));
    webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(m_context.get()),
                                                 cookies.get(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);

    if (app.context().assets) register_local_scheme(m_context.get(), *app.context().assets);
}

WebHost::~WebHost() = default;

GObjectPtr<WebKitUserContentManager> WebHost::make_content(const std::string& window_label,
                                                           const std::string& webview_label,
                                                           const std::vector<InitScript>& init_scripts) {
    GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
    const auto& record = m_app.context();

    // The page interfaces learn which window they are in before they run.
    const nlohmann::json metadata = {{"windowLabel", window_label}, {"webviewLabel", webview_label}};
    add_script(content.get(),
               "Object.defineProperty(window,'__LANTERNWELL_INTERNALS__',{value:Object.freeze(" +
                   metadata.dump(-1, ' ', true) + "),configurable:false,writable:false});",
               true, nullptr);
    if (record.config.app.with_global_page_api && record.page_api_scripts) {
        for (const auto script : *record.page_api_scripts) add_script(content.get(), script, true, nullptr);
    }
    for (const auto& script : init_scripts) {
        if (script.only_where_admitted_to.empty()) {
            add_script(content.get(), script.script, script.top_frame_only, nullptr);
            continue;
        }
        const auto scope = script_scope(record.authority, script.only_where_admitted_to, window_label, webview_label);
        // With no page admitted, the script has nowhere to run; an empty allow list would mean everywhere.
        if (scope.admits_nothing()) continue;
        add_script(content.get(), script.script, script.top_frame_only, nullptr, &scope);
    }

    add_script(content.get(), RELAY_SCRIPT, true, BRIDGE_WORLD);
    connect_bridge(content.get(), m_app, window_label, webview_label);
    return content;
}

}  // namespace lanternwell::platform::gtk
