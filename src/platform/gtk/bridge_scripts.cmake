# The relay of the page-to-native bridge, built into the web-view host as text.
lw_embed_file(lw_platform_gtk lanternwell::platform::gtk::RELAY_SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/js/relay.js)
