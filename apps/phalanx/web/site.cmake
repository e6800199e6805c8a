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

find_program(NODE node REQUIRED)
find_path(TERSER_MODULES terser/package.json PATHS /usr/share/nodejs NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(MINIFY ${CMAKE_COMMAND} -E env NODE_PATH=${TERSER_MODULES} ${NODE} ${WEB_DIR}/minify.cjs)

# The page as it is sent: its script shortened, its white space gone (about half its transfer).
add_custom_command(OUTPUT ${SITE_DIR}/index.html
  COMMAND ${CMAKE_COMMAND} -E copy ${WEB_DIR}/index.html ${SITE_DIR}/index.html
  COMMAND ${MINIFY} ${SITE_DIR}/index.html
  DEPENDS ${WEB_DIR}/index.html ${WEB_DIR}/minify.cjs)
# The page's settings: none by default (nothing is delivered); a studio puts its own beside index.html.
add_custom_command(OUTPUT ${SITE_DIR}/settings.json
  COMMAND ${CMAKE_COMMAND} -E copy ${WEB_DIR}/settings.json ${SITE_DIR}/settings.json
  DEPENDS ${WEB_DIR}/settings.json)
add_custom_target(phalanx_web_page DEPENDS ${SITE_DIR}/index.html ${SITE_DIR}/settings.json)
add_dependencies(phalanx phalanx_web_font phalanx_web_page)

# The linker's script keeps its long local names; terser shortens them after each link (a sixth
# of the script's transfer).
add_custom_command(TARGET phalanx POST_BUILD
  COMMAND ${MINIFY} ${SITE_DIR}/phalanx.js
  COMMENT "Shortening the page's script")

# The page carries what the game plays: the demo and measuring scenes stay on the desktop (the
# page always has its build list). The level files go in without their white space; the repo's
# copies stay readable.
file(GLOB_RECURSE LEVEL_FILES CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/levels ${PROJECT_SOURCE_DIR}/levels/*)
list(FILTER LEVEL_FILES EXCLUDE REGEX "^demo/")
set(PAGE_LEVELS ${CMAKE_BINARY_DIR}/page-levels)
list(TRANSFORM LEVEL_FILES PREPEND ${PROJECT_SOURCE_DIR}/levels/ OUTPUT_VARIABLE LEVEL_SOURCES)
list(TRANSFORM LEVEL_FILES PREPEND ${PAGE_LEVELS}/ OUTPUT_VARIABLE PAGE_LEVEL_FILES)
add_custom_command(OUTPUT ${PAGE_LEVEL_FILES}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${PAGE_LEVELS}
  COMMAND ${NODE} ${WEB_DIR}/compact_json.cjs ${PROJECT_SOURCE_DIR}/levels ${PAGE_LEVELS} ${LEVEL_FILES}
  DEPENDS ${LEVEL_SOURCES} ${WEB_DIR}/compact_json.cjs
  COMMENT "Level files for the page")
add_custom_target(phalanx_web_levels DEPENDS ${PAGE_LEVEL_FILES})
add_dependencies(phalanx phalanx_web_levels)
set_target_properties(phalanx PROPERTIES
  SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY ${SITE_DIR}
  LINK_DEPENDS "${WEB_DIR}/pre.js;${FONT_SUBSET};${PAGE_LEVEL_FILES}")
target_link_options(phalanx PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  -lidbfs.js
  # The module's exception handling already needs browsers of these versions, so the script
  # carries no fallbacks for older ones.
  -sMIN_CHROME_VERSION=95 -sMIN_EDGE_VERSION=95 -sMIN_FIREFOX_VERSION=100 -sMIN_SAFARI_VERSION=150200
  -sTEXTDECODER=2
  # What the runtime reads of Module: what index.html and web/pre.js give it.
  "-sINCOMING_MODULE_JS_API=[canvas,arguments,preRun,setStatus,onAbort]"
  # The game reads GL errors from the context itself, uses no setjmp and asks for no full screen
  # or pointer lock from an event.
  -sGL_TRACK_ERRORS=0 -sSUPPORT_LONGJMP=0 -sHTML5_SUPPORT_DEFERRING_USER_SENSITIVE_REQUESTS=0
  # The renderer needs nothing beyond WebGL 2 itself: enabling every extension the browser offers
  # as the context is made costs a round trip each, 30 ms or more before the first frame.
  -sGL_SUPPORT_AUTOMATIC_ENABLE_EXTENSIONS=0 -sGL_SUPPORT_SIMPLE_ENABLE_EXTENSIONS=0
  # Flags with values keep their pairs (CMake would fold a repeated flag into one).
  "SHELL:--pre-js ${WEB_DIR}/pre.js"
  "SHELL:--preload-file ${PAGE_LEVELS}@/levels"
  "SHELL:--preload-file ${FONT_SUBSET}@/fonts/game.ttf")
