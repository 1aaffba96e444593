#pragma once

#include <string>
#include <vector>

#include <webkit2/webkit2.h>

#include "platform/linux/common/glib_ptr.hpp"
#include "platform/window.hpp"

namespace lanternwell::platform::gtk {

class GtkApp;

// The web-view host shared by every window: one web context with the program's data folders and its local
// origin, and the page scripts and bridge that every web view gets.
class WebHost {
public:
    explicit WebHost(GtkApp& app);
    ~WebHost();
    WebHost(const WebHost&) = delete;
    WebHost& operator=(const WebHost&) = delete;

    WebKitWebContext* context() const { return m_context.get(); }

    // The content of one web view: the record's page interfaces (when it switches them on), then the window's
    // own document-start scripts, and the bridge's relay in its isolated world, whose calls are routed under
    // the given labels.
    GObjectPtr<WebKitUserContentManager> make_content(const std::string& window_label,
                                                      const std::string& webview_label,
                                                      const std::vector<InitScript>& init_scripts);

private:
    GtkApp& m_app;
    GObjectPtr<WebKitWebsiteDataManager> m_data;
    GObjectPtr<WebKitWebContext> m_context;
};

}  // namespace lanternwell::platform::gtk
