// The extension element: every child is kept verbatim, whatever its name.
#include "xsbgen/dml.h"

namespace kdn::dml {

// Accepts each child without a test, so the generated handler is not consulted.
TXSBBase *TCT_OfficeArtExtension::HandleElement(TXsbReadXML *AReader) {
  TXSBAnyElement *kept = FAnyElements.Add(AReader->QNameView(), AReader->HasText() ? AReader->Text() : std::string());
  kept->FAssigneds = TXsbAssigneds{xaRead};
  return kept;
}

// Counts by hand instead of through the generated class: a non-empty uri counts 1 and each kept
// child 1, so a uri with two children gives 3.
int TCT_OfficeArtExtension::CheckAssigned() {
  FAssigneds.Clear();
  int attrs = FUri.empty() ? 0 : 1;
  int kept = FAnyElements.Count();
  if (attrs > 0) FAssigneds.Include(xaAttributes);
  if (kept > 0) FAssigneds.Include(xaElements);
  return attrs + kept;
}

void TCT_OfficeArtExtension::Write(TXsbWriteXML *AWriter) {
  FAnyElements.Write(AWriter);
}

void TCT_OfficeArtExtension::Clear() {
  TXsbGenerated::Clear();
  FAnyElements.Clear();
}

}  // namespace kdn::dml
