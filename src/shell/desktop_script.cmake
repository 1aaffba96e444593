# The desktop script is built into the shell as text; it stays a readable file in scripts/.
lw_embed_file(lw_shell lanternwell::shell::DESKTOP_SCRIPT ${PROJECT_SOURCE_DIR}/scripts/desktop.js)
