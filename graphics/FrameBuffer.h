#pragma once
// The render-to-texture back ends live in Framebuffer.h; this name is kept for includes
// written with it.
#include "Framebuffer.h"
