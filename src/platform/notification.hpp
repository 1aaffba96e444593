#pragma once

#include <optional>
#include <string>

#include "platform/error.hpp"

namespace lanternwell::platform {

struct Notification {
    std::optional<std::string> title;
    std::optional<std::string> body;
};

// Desktop notifications under the application identifier. Kept in the application's managed state by the
// notification service once it is initialized.
class NotificationService {
public:
    virtual ~NotificationService() = default;
    // Returns at once; the notification reaches the screen on the service's own task.
    virtual Result<void> show(const Notification& notification) = 0;
};

// A new notification for the application, with the service's defaults.
class NotificationBuilder {
public:
    explicit NotificationBuilder(NotificationService& service) : m_service(service) {}
    NotificationBuilder& title(std::string text) {
        m_notification.title = std::move(text);
        return *this;
    }
    NotificationBuilder& body(std::string text) {
        m_notification.body = std::move(text);
        return *this;
    }
    Result<void> show() { return m_service.show(m_notification); }

private:
    NotificationService& m_service;
    Notification m_notification;
};

}  // namespace lanternwell::platform
