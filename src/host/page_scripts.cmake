# The page interfaces the web-view host injects into every page, in this order: the global page interface, the
# log interface, the notification interface; and the relay of the page-to-native bridge, for its isolated world.
lw_embed_file(lw_host lanternwell::host::CORE_PAGE_API_JS ${CMAKE_CURRENT_SOURCE_DIR}/js/core.js)
lw_embed_file(lw_host lanternwell::host::LOG_PAGE_API_JS ${CMAKE_CURRENT_SOURCE_DIR}/js/log.js)
lw_embed_file(lw_host lanternwell::host::NOTIFICATION_PAGE_API_JS ${CMAKE_CURRENT_SOURCE_DIR}/js/notification.js)
lw_embed_file(lw_host lanternwell::host::RELAY_SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/js/relay.js)
