// The OpenGL-renderer probe behind the "glrenderer" command.
#pragma once

#include <string>

// "OK renderer | vendor | version" of a GL context made the way Wine makes its own.
std::string OpenGlRenderer();
