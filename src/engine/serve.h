#pragma once
// The editor protocol: an editor starts `vornelia --serve` and talks to the engine in
// JSON objects, one per line, requests on the input and responses and events on the
// output (docs/editor-protocol.md).

#include <cstdio>

namespace vorn {

// Serves one editor until its input ends; answers the exit status (0). Uses the
// application the caller made (a QApplication gives programs real windows) or, with
// none, a core application of its own. The streams are used through their file
// descriptors: nothing may have been read from `in` through stdio before.
int ServeMain(std::FILE* in, std::FILE* out);

}  // namespace vorn
