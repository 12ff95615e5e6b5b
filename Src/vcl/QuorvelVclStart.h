#pragma once
// The explicit start-up of the VCL deliverable: what it adds to the shared core (the formats only
// it carries, its platform classes). Called by its components before first use; idempotent.
namespace kdn {

void QuorvelVclStart();
// Enters the Word 97-2003 reader in the table of formats (QuorvelVclStart calls it).
void KDNRegisterRoutesDOC();

}  // namespace kdn
