// The collision polygon of a bitmap: built from the alpha mask of its memory image while it
// loads, owned by the bitmap. The tracer and the polygon class come with polygon collision;
// until they exist no bitmap holds a polygon, so there is nothing to build or free.
#include "Bitmap.h"

namespace ol {

void Bitmap::HandleExtraFlags(int /*extraFlags*/) {}

void Bitmap::ReleaseCollisionPoly() { collisionPoly = nullptr; }

}  // namespace ol
