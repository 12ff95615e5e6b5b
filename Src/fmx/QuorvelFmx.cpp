#include "fmx/QuorvelFmx.h"

#include "fmx/QuorvelFmxStart.h"

namespace kdn {

TQuorvelFmx::TQuorvelFmx() {
  QuorvelFmxStart();
}

void TQuorvelFmx::LoadFromStream(TStream *AStream, TKDNFileType AFiletype) {
  if (AFiletype == aftDOC || AFiletype == aftPDF) return;
  TQuorvelCore::LoadFromStream(AStream, AFiletype);
}

}  // namespace kdn
