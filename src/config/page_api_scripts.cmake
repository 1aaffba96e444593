# The page interfaces the web-view host injects into every page, in this order: the global page interface, the
# log interface, the notification interface. The record carries them because the global page interface is on.
lw_embed_file(lw_config lanternwell::config::CORE_PAGE_API_JS ${PROJECT_SOURCE_DIR}/src/platform/gtk/js/core.js)
lw_embed_file(lw_config lanternwell::config::LOG_PAGE_API_JS ${PROJECT_SOURCE_DIR}/src/platform/gtk/js/log.js)
lw_embed_file(lw_config lanternwell::config::NOTIFICATION_PAGE_API_JS
              ${PROJECT_SOURCE_DIR}/src/platform/gtk/js/notification.js)
