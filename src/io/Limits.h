// What the programs do when they reach a limit of the system.
#pragma once

// A write past the file-size limit (ulimit -f) raises SIGXFSZ, which would end
// the program with nothing said and the unsaved text lost. Ignored, the write
// fails with "File too large" and is reported like any other failed save.
// Called first thing in main.
void IgnoreFileSizeSignal();
