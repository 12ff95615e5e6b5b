// Document properties and the records of tracked changes.
#include <typeinfo>

#include "model/KDNDocProps.h"
#include "model/KDNDocPropsPriv.h"

namespace kdn {

// Resets the document properties and implements the records of tracked changes. A plain record
// holds id, date, author, type and colour; the two formatting records each add an owned list of
// saved properties, made on first request. Copying runs through Clone, which lets CreateObj pick
// the class and Assign fill it, the formatting records first passing the shared fields to the base
// Assign. Comparison is layered likewise: BaseEqual decides on the shared fields, then SavedEqual
// on the saved lists.
const char16_t *const KDNRevisionTypeName[7] = {u"Unknown", u"Insert", u"Delete", u"Move from",
                                                u"Move to", u"CHPX",   u"PAPX"};

const uint32_t KDNRevisionAuthorColor[13] = {0xFF0000, 0x0000FF, 0x800000, 0x008380, 0xA4A000, 0x808080, 0xFF0101,
                                             0x0101FF, 0x800080, 0xC85100, 0x008380, 0x1D5701, 0x8C8901};

const char16_t *const KDNCharRunBreakTypeName[6] = {u"LineBreak", u"PageBreak", u"Column",
                                                    u"Marker",    u"Separator", u"ContinuationSeparator"};

void TKDNDocumentProperties::Clear() {
  FPackageParts.clear();
  FTitle.clear();
  FAuthor.clear();
  FLastModifiedBy.clear();
  FRevision.clear();
  FLastPrinted = 0.0;
  // The clock is read once, so a cleared document has exactly equal creation and modification
  // times.
  FCreated = docprops::CurrentDateTime();
  FLastModified = FCreated;
  FTemplate.clear();
  FCompany.clear();
  FManager.clear();
  FComment.clear();
  FTags.clear();
  FSubject.clear();
  FCategories.clear();
  FStatus.clear();
  FHyperlinkBase.clear();
  FApplication.clear();
}

// ---------------------------------------------------------------------------------------------
// TKDNRevisionData
// ---------------------------------------------------------------------------------------------

TKDNRevisionData::~TKDNRevisionData() {
  // Derived destructors have already run here, so the handler gets a plain record whose saved
  // properties are gone.
  if (FDelEvent) {
    try {
      FDelEvent(this);
    } catch (...) {
      // A destructor lets nothing out; the tracker only forgets the record.
    }
  }
}

std::unique_ptr<TKDNDocPropOwnedObj> TKDNRevisionData::CreateObj() const {
  return std::make_unique<TKDNRevisionData>();
}

void TKDNRevisionData::Assign(const TKDNDocPropOwnedObj *AOwnedObj) {
  auto *r = dynamic_cast<const TKDNRevisionData *>(AOwnedObj);
  // Null or an object of another class leaves this record untouched.
  if (!r || r == this) return;
  FId = r->FId;
  FDate = r->FDate;
  FAuthor = r->FAuthor;
  FRevType = r->FRevType;
  FObject = r->FObject;
  FColor = r->FColor;
  FEnabled = r->FEnabled;
  // The handler is copied too, so a clone also reports its own end, with its own address.
  FDelEvent = r->FDelEvent;
}

// Date, colour, object and enabled state don't count: two inserts with id 5 by one author are
// equal even when made on different days.
bool TKDNRevisionData::BaseEqual(const TKDNRevisionData *AOther) const {
  return AOther && FId == AOther->FId && FRevType == AOther->FRevType && FAuthor == AOther->FAuthor;
}

bool TKDNRevisionData::Equal(const TKDNDocPropOwnedObj *AOwnedObj) const {
  return BaseEqual(dynamic_cast<const TKDNRevisionData *>(AOwnedObj));
}

std::unique_ptr<TKDNRevisionData> TKDNRevisionData::Clone() const {
  std::unique_ptr<TKDNDocPropOwnedObj> obj = CreateObj();
  obj->Assign(this);
  // The cast holds only while every CreateObj override returns a TKDNRevisionData or a class
  // derived from it.
  return std::unique_ptr<TKDNRevisionData>(static_cast<TKDNRevisionData *>(obj.release()));
}

bool TKDNRevisionData::SameSession(const TKDNRevisionData *ARevision) const {
  return ARevision && FId == KDN_REVISION_SESSION_ID && ARevision->FId == KDN_REVISION_SESSION_ID &&
         FRevType == ARevision->FRevType && FAuthor == ARevision->FAuthor;
}

// Stricter than SameSession for formatting records, since Equal also compares the saved properties
// there: two session records by one author that saved different properties share a session but
// can't combine.
bool TKDNRevisionData::CanCombine(const TKDNRevisionData *ARevision) const {
  return ARevision && FId == KDN_REVISION_SESSION_ID && ARevision->FId == KDN_REVISION_SESSION_ID && Equal(ARevision);
}

// ---------------------------------------------------------------------------------------------
// Formatting changes: the saved properties travel with every copy and take part in comparisons.
// ---------------------------------------------------------------------------------------------

namespace {
// A missing list equals only another missing one, not an empty one; two empty lists match without
// calling their Equal. AField picks the list, so one template serves both record classes.
template <typename TRev, typename TList>
bool SavedEqual(const TList *AMine, const TKDNDocPropOwnedObj *AOther, std::unique_ptr<TList> TRev::*AField) {
  auto *other = dynamic_cast<const TRev *>(AOther);
  if (!other) return false;
  const TList *theirs = (other->*AField).get();
  if (!AMine && !theirs) return true;
  if (!AMine || !theirs) return false;
  if (AMine->Count() == 0 && theirs->Count() == 0) return true;
  return AMine->Equal(theirs);
}
}  // namespace

TKDNRevisionDataCHPX::~TKDNRevisionDataCHPX() = default;

// AMasterCHP counts only when the list is first made; later calls return the existing list with
// its old master. The record keeps ownership, and Assign may free the list.
TKDNCHPX *TKDNRevisionDataCHPX::AddCHPX(TKDNCHP *AMasterCHP) {
  if (!FCHPX) FCHPX = std::make_unique<TKDNCHPX>(AMasterCHP);
  return FCHPX.get();
}

std::unique_ptr<TKDNDocPropOwnedObj> TKDNRevisionDataCHPX::CreateObj() const {
  return std::make_unique<TKDNRevisionDataCHPX>();
}

void TKDNRevisionDataCHPX::Assign(const TKDNDocPropOwnedObj *AOwnedObj) {
  // The base call's own self check returns only from the base, so without this one the list would
  // be assigned to itself.
  if (AOwnedObj == this) return;
  TKDNRevisionData::Assign(AOwnedObj);
  auto *r = dynamic_cast<const TKDNRevisionDataCHPX *>(AOwnedObj);
  if (!r) return;
  if (!r->FCHPX) {
    FCHPX.reset();
    return;
  }
  AddCHPX(r->FCHPX->FCHP)->Assign(r->FCHPX.get(), nullptr);
}

bool TKDNRevisionDataCHPX::Equal(const TKDNDocPropOwnedObj *AOwnedObj) const {
  auto *r = dynamic_cast<const TKDNRevisionData *>(AOwnedObj);
  return BaseEqual(r) && SavedEqual(FCHPX.get(), AOwnedObj, &TKDNRevisionDataCHPX::FCHPX);
}

TKDNRevisionDataPAPX::~TKDNRevisionDataPAPX() = default;

TKDNPAPX *TKDNRevisionDataPAPX::AddPAPX(TKDNPAP *AMasterPAP) {
  if (!FPAPX) FPAPX = std::make_unique<TKDNPAPX>(AMasterPAP);
  return FPAPX.get();
}

std::unique_ptr<TKDNDocPropOwnedObj> TKDNRevisionDataPAPX::CreateObj() const {
  return std::make_unique<TKDNRevisionDataPAPX>();
}

void TKDNRevisionDataPAPX::Assign(const TKDNDocPropOwnedObj *AOwnedObj) {
  if (AOwnedObj == this) return;
  TKDNRevisionData::Assign(AOwnedObj);
  auto *r = dynamic_cast<const TKDNRevisionDataPAPX *>(AOwnedObj);
  // A source of another record class has by now given its shared fields, while the saved
  // properties here stay as they were.
  if (!r) return;
  // A source without saved properties removes those held here, so that the two compare equal
  // afterwards.
  if (!r->FPAPX) {
    FPAPX.reset();
    return;
  }
  AddPAPX(r->FPAPX->FPAP)->Assign(r->FPAPX.get(), nullptr);
}

bool TKDNRevisionDataPAPX::Equal(const TKDNDocPropOwnedObj *AOwnedObj) const {
  auto *r = dynamic_cast<const TKDNRevisionData *>(AOwnedObj);
  // SavedEqual receives the uncast object because it does its own cast, which rejects a record of
  // another class even when the shared fields match.
  return BaseEqual(r) && SavedEqual(FPAPX.get(), AOwnedObj, &TKDNRevisionDataPAPX::FPAPX);
}

}  // namespace kdn
