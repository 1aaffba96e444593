# The permission catalogue and the two capabilities, kept as data under config/ and built into the program.
lw_embed_file(lw_config lanternwell::config::PERMISSION_CATALOGUE_JSON ${PROJECT_SOURCE_DIR}/config/permission-catalogue.json)
lw_embed_file(lw_config lanternwell::config::LOCAL_PAGES_CAPABILITY_JSON
              ${PROJECT_SOURCE_DIR}/config/capabilities/local-pages.json)
lw_embed_file(lw_config lanternwell::config::WEB_PAGES_CAPABILITY_JSON
              ${PROJECT_SOURCE_DIR}/config/capabilities/web-pages.json)
