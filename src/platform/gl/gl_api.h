// The OpenGL entry points the renderer uses: GLES 3.0 in the browser, the 3.3 core profile on the
// desktop. Only files of this folder include it.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#define PHALANX_GLSL_VERSION "#version 300 es\n"
#else
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#define PHALANX_GLSL_VERSION "#version 330 core\n"
#endif
