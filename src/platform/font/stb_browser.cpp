// The browser build has no stb library to link, so stb_truetype's code is compiled here; the
// desktop links Debian's libstb instead.
#ifdef __EMSCRIPTEN__
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
#endif
