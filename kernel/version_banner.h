#pragma once

namespace BrevantTolmarCodeGen {

// Writes the library's six identification lines to standard output, each
// followed by a line end and a flush.  Exported by the Linux libraries; no
// part of the system calls it.
void version();

}  // namespace BrevantTolmarCodeGen
