/*
 * Provides a service named "notification" that overrides only its name and keeps the Plugin base's
 * behaviour for everything else.
 */
#include "platform/plugins.hpp"

namespace lanternwell::platform {

namespace {
class NotificationPlugin final : public Plugin {
public:
    std::string_view name() const override { return "notification"; }
};
}  // namespace

std::unique_ptr<Plugin> make_notification_plugin() { return std::make_unique<NotificationPlugin>(); }

}  // namespace lanternwell::platform
