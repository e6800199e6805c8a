# The browser build's page: phalanx.js, phalanx.wasm, phalanx.data (the levels and the font
# subset) and our own index.html, together in site/ under the build folder.
set(SITE_DIR ${CMAKE_BINARY_DIR}/site)
set(WEB_DIR ${CMAKE_CURRENT_SOURCE_DIR}/web)

# The atlas bakes printable ASCII only; a subset of the face with just those glyphs is a few
# kilobytes instead of the whole font's seven hundred.
find_program(PYFTSUBSET pyftsubset REQUIRED)
set(FONT_SOURCE /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
set(FONT_SUBSET ${CMAKE_BINARY_DIR}/game.ttf)
add_custom_command(OUTPUT ${FONT_SUBSET}
  COMMAND ${PYFTSUBSET} ${FONT_SOURCE} --unicodes=U+0020-007E --no-hinting --desubroutinize
          --layout-features= --name-IDs= --output-file=${FONT_SUBSET}
  DEPENDS ${FONT_SOURCE}
  COMMENT "Font subset for the page")
add_custom_target(phalanx_web_font DEPENDS ${FONT_SUBSET})

add_custom_command(OUTPUT ${SITE_DIR}/index.html
  COMMAND ${CMAKE_COMMAND} -E copy ${WEB_DIR}/index.html ${SITE_DIR}/index.html
  DEPENDS ${WEB_DIR}/index.html)
# The page's settings: none by default (nothing is delivered); a studio puts its own beside index.html.
add_custom_command(OUTPUT ${SITE_DIR}/settings.json
  COMMAND ${CMAKE_COMMAND} -E copy ${WEB_DIR}/settings.json ${SITE_DIR}/settings.json
  DEPENDS ${WEB_DIR}/settings.json)
add_custom_target(phalanx_web_page DEPENDS ${SITE_DIR}/index.html ${SITE_DIR}/settings.json)
add_dependencies(phalanx phalanx_web_font phalanx_web_page)

# The linker's script keeps its long local names; terser shortens them after each link (a sixth
# of the script's transfer).
find_program(NODE node REQUIRED)
find_path(TERSER_MODULES terser/package.json PATHS /usr/share/nodejs NO_CMAKE_FIND_ROOT_PATH REQUIRED)
add_custom_command(TARGET phalanx POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=${TERSER_MODULES} ${NODE} ${WEB_DIR}/minify.cjs ${SITE_DIR}/phalanx.js
  COMMENT "Shortening the page's script")

file(GLOB_RECURSE LEVEL_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/levels/*)
set_target_properties(phalanx PROPERTIES
  SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY ${SITE_DIR}
  LINK_DEPENDS "${WEB_DIR}/pre.js;${FONT_SUBSET};${LEVEL_FILES}")
target_link_options(phalanx PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  -lidbfs.js
  # Flags with values keep their pairs (CMake would fold a repeated flag into one).
  "SHELL:--pre-js ${WEB_DIR}/pre.js"
  # The demo and measuring scenes stay on the desktop (the page always has its build list); the
  # page carries what the game plays.
  "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/levels@/levels"
  "SHELL:--exclude-file ${PROJECT_SOURCE_DIR}/levels/demo"
  "SHELL:--preload-file ${FONT_SUBSET}@/fonts/game.ttf")
