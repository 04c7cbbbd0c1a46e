#pragma once

#include <string>

namespace quillon_host {

// An interrupted run (Ctrl-C, SIGINT, or SIGTERM) leaves no half-written
// output that could pass for a result, and keeps an earlier result of the
// same name as it was: the run did not fail, it was stopped.  The process
// exits at once with 128 + the signal's number, the status shells give a
// process that a signal ended; nothing else runs (no AMI_Close: the process
// and its libraries are gone with it).

// Installs the handlers; call once, early.
void InstallInterruptHandlers();

// The file to delete on an interrupt, such as the output's partial file; an
// empty path deletes nothing.  Call it from the main thread only, outside
// the handlers.
void RemoveOnInterrupt(const std::string& path);

}  // namespace quillon_host
