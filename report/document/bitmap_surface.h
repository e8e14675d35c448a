#pragma once

#include "foundation/images/image_buffer.h"
#include "report/text/cairo_handles.h"

namespace trevolan::report {

// An opaque cairo image surface (RGB24) holding a copy of the bitmap's pixels. When cairo cannot
// make it, the surface is in cairo's error state, for the caller to check with its own message.
CairoSurfacePtr SurfaceFromBitmap(const ImageBuffer& bitmap);

// A cairo image surface holding a copy of rows of 8-bit red, green, blue and alpha samples
// (straight alpha, 4 bytes a pixel, no padding): ARGB32 when some pixel is not opaque, else
// RGB24. Fails as SurfaceFromBitmap does.
CairoSurfacePtr SurfaceFromRgba(const unsigned char* rgba, int width, int height);

}  // namespace trevolan::report
