#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gio/gio.h>

#include "platform/linux/common/glib_ptr.hpp"
#include "platform/notification.hpp"

namespace lanternwell::platform::gtk {

// Desktop notifications through org.freedesktop.Notifications on the session bus. Used on the main thread.
class DbusNotificationService final : public NotificationService {
public:
    using Done = std::function<void(Result<void> shown)>;

    // `product_name` titles a notification that has no title of its own. Without a session bus the service
    // still exists and refuses every notification.
    static std::shared_ptr<DbusNotificationService> connect(std::string product_name);
    ~DbusNotificationService() override;

    // Refuses at once when no notification server can be reached; otherwise hands the notification to the
    // server, which puts it on screen on its own time.
    Result<void> show(const Notification& notification) override;
    // The same, and `done` learns the server's answer (on the main thread; at once when refused).
    void show(const Notification& notification, Done done);

private:
    DbusNotificationService(GDBusConnection* connection, std::string product_name);
    Result<void> can_show() const;
    void send(std::string summary, std::string body, Done done);
    void notify(const std::string& summary, const std::string& body, Done done);

    struct Watch;
    GObjectPtr<GDBusConnection> m_connection;
    std::string m_product_name;
    std::shared_ptr<Watch> m_watch;
    guint m_name_watch = 0;
};

// The body as a server that reads markup shows it literally.
std::string escape_body_markup(std::string_view body);

}  // namespace lanternwell::platform::gtk
