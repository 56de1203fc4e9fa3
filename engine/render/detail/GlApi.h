#pragma once
// The OpenGL entry points: GLEW on the desktop (a GL 3.3 core or an ES 3.0 context), the ES 3.0
// headers in the browser (WebGL 2).

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <GL/glew.h>
#endif
