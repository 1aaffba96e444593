# The sign-in bridge template, built into the shell as text and filled once at set-up.
lw_embed_file(lw_shell lanternwell::shell::SIGN_IN_SCRIPT ${PROJECT_SOURCE_DIR}/scripts/sign-in.js)
