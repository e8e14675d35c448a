#pragma once

#include "foundation/image_buffer.h"
#include "report/text/cairo_handles.h"

namespace trevolan::report {

// An opaque cairo image surface (RGB24) holding a copy of the bitmap's pixels. When cairo cannot
// make it, the surface is in cairo's error state, for the caller to check with its own message.
CairoSurfacePtr SurfaceFromBitmap(const ImageBuffer& bitmap);

}  // namespace trevolan::report
