#pragma once

#include <gio/gio.h>

#include "platform/linux/common/glib_ptr.hpp"

namespace lanternwell::platform::gtk {

// Where the desktop's StatusNotifierWatcher lives: the item registers with it, the host watch asks it.
inline constexpr const char* WATCHER_NAME = "org.kde.StatusNotifierWatcher";
inline constexpr const char* WATCHER_PATH = "/StatusNotifierWatcher";

// Whether a StatusNotifierItem host is registered with org.kde.StatusNotifierWatcher on a bus: false while
// there is no watcher or the watcher says no host is registered; kept up to date as watchers and hosts come and
// go. Many desktops run no host at all, and there a tray icon is never seen.
class StatusNotifierHostWatch {
public:
    explicit StatusNotifierHostWatch(GDBusConnection* connection);
    ~StatusNotifierHostWatch();
    StatusNotifierHostWatch(const StatusNotifierHostWatch&) = delete;
    StatusNotifierHostWatch& operator=(const StatusNotifierHostWatch&) = delete;

    bool host_present() const { return m_host_present; }

private:
    void watcher_appeared(const char* owner);
    void watcher_vanished();
    void read_property();
    void unsubscribe();

    GObjectPtr<GDBusConnection> m_connection;
    GObjectPtr<GCancellable> m_cancellable;
    guint m_name_watch = 0;
    guint m_signals = 0;
    bool m_host_present = false;
};

}  // namespace lanternwell::platform::gtk
