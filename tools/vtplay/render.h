// vtplay --render: a song to a WAV file, or to standard output, stopped by a quit signal.
#pragma once
#include "tools/vtplay/options.h"

namespace VtPlay {

// Renders options.Files[0] to options.RenderTo ("-": standard output) and returns the exit
// status: 0, 1 after an error line, or 128 + the signal that stopped it. An interrupted file
// render leaves the target as it was.
int RenderToWav(const Options& options);

}  // namespace VtPlay
