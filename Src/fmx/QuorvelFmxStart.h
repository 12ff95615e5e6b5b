#pragma once
// The explicit start-up of the FMX deliverable: the shared core's formats and its own platform
// classes (the FMX class factory and printer). Called by its components before first use;
// idempotent.
namespace kdn {

void QuorvelFmxStart();

}  // namespace kdn
