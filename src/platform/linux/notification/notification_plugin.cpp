#include <memory>
#include <string>

#include "config/built_in_context.hpp"
#include "platform/app.hpp"
#include "platform/linux/notification/notification_service.hpp"
#include "platform/plugins.hpp"

namespace lanternwell::platform {

namespace {

// The page commands of the notification service. Desktop notifications need no permission of their own, so
// the permission commands always answer that it is granted; the channel, listener, pending and active
// notification commands have no counterpart on a freedesktop server and are left to the host's "not found".
class NotificationPlugin final : public Plugin {
public:
    std::string_view name() const override { return "notification"; }

    Result<void> initialize(App& app) override {
        const auto& product = app.context().config.product_name;
        m_service = gtk::DbusNotificationService::connect(product.value_or(""));
        app.manage<NotificationService>(m_service);
        return {};
    }

    bool invoke(App&, Invocation& call) override {
        if (call.command == "notify") {
            notify(call);
            return true;
        }
        if (call.command == "request_permission") {
            call.respond.resolve("granted");
            return true;
        }
        if (call.command == "is_permission_granted") {
            call.respond.resolve(true);
            return true;
        }
        return false;
    }

private:
    void notify(Invocation& call) {
        Notification notification;
        const auto& args = call.args;
        for (const auto* field : {"title", "body"}) {
            if (!args.is_object() || !args.contains(field) || args[field].is_null()) continue;
            if (!args[field].is_string()) {
                call.respond.reject(std::string("invalid args for command notify: ") + field + " must be a string");
                return;
            }
            (field == std::string_view("title") ? notification.title : notification.body) =
                args[field].get<std::string>();
        }
        if (!m_service) {
            call.respond.reject("the notification service is not running");
            return;
        }
        m_service->show(notification, [respond = call.respond](Result<void> shown) {
            if (shown) {
                respond.resolve(nullptr);
            } else {
                respond.reject(shown.error().message);
            }
        });
    }

    std::shared_ptr<gtk::DbusNotificationService> m_service;
};

}  // namespace

std::unique_ptr<Plugin> make_notification_plugin() { return std::make_unique<NotificationPlugin>(); }

}  // namespace lanternwell::platform
