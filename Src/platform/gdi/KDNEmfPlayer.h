#pragma once
// Playing an enhanced metafile (EMF) onto a Cairo context: the Cairo back end of the record
// interpreter the PDF export replays through too (KDNEmfInterpreter.h), so that both give the
// records one meaning (mapping modes, window, viewport and world transform, object table with
// stock objects, saved states, paths, clipping, text with its advances, bitmaps).
#include <cstddef>
#include <cstdint>

typedef struct _cairo cairo_t;

namespace kdn {

// Draws the metafile with its header's frame scaled into the box (AX, AY, AW, AH), in the
// context's user units, and clipped to it. Unknown records are skipped; bytes that are not an EMF
// or a record that does not fit raise EKDNEmfError, leaving what was drawn before it. The
// context's state (matrix, clip, source) is as before afterwards, also after an error.
void KDNPlayEmf(cairo_t *ACtx, const uint8_t *AData, size_t ASize, double AX, double AY, double AW, double AH);

}  // namespace kdn
