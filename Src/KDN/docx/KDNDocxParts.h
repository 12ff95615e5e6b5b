#pragma once
// The parts that the WordprocessingML binding parses (main document, headers, footers, notes,
// comments, styles, numbering) as the part manager holds them: TDocxPartHolder is what the manager
// needs of a part, CreateDocxPart makes the holder of each kind over the binding's part wrapper
// (KDNDocxSchemaParts.h gives the conversions the wrapper itself).
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/xsbKDNPUtils.h"

namespace kdn {

class TStream;
class TObject;

using TDocxRIdEvent = std::function<std::string(TObject *AObject)>;

enum TDocxPartKind : uint8_t {
  dpkDocument,
  dpkHeader,
  dpkFooter,
  dpkFootnotes,
  dpkEndnotes,
  dpkComments,
  dpkStyles,
  dpkNumbering,
};

class TDocxPartHolder {
 public:
  explicit TDocxPartHolder(TDocxPartKind AKind) : FKind(AKind) {}
  virtual ~TDocxPartHolder() = default;
  TDocxPartHolder(const TDocxPartHolder &) = delete;
  TDocxPartHolder &operator=(const TDocxPartHolder &) = delete;

  // Adds what the part holds to what the holder holds.
  virtual void LoadFromStream(TStream *AStream) = 0;
  // The XML declaration and the part.
  virtual void SaveToStream(TStream *AStream) = 0;
  // Empties the part, its root attributes included.
  virtual void Clear() = 0;
  // The namespace declarations of the part's root element.
  virtual void ClearRootAttributes() = 0;
  virtual bool HasRootAttributes() const = 0;
  virtual void AddRootAttribute(std::string_view AName, std::string_view AValue) = 0;
  // The relationship-id callback used while the part is written: the id of a picture.
  virtual void SetOnRId(TDocxRIdEvent AEvent) = 0;

  TDocxPartKind Kind() const { return FKind; }

 private:
  TDocxPartKind FKind;
};

// The name the model keeps what the top element of a part of kind AKind declared under.
const char *DocxPartKindName(TDocxPartKind AKind);

// What the top elements of a package's parts of one kind declared, names and values as read.
using TDocxRootAttributes = std::vector<std::pair<std::string, std::string>>;
// Takes attribute AName="AValue" of such a top element into ARoot: a namespace declaration of a
// prefix ARoot does not declare yet, and the prefixes a compatibility attribute makes ignorable
// ("x:Ignorable", added to those ARoot names). Other attributes say nothing of the content a save
// gives back and are left out.
void DocxKeepRootAttribute(TDocxRootAttributes &ARoot, std::string_view AName, std::string_view AValue);

// A new, empty part of the kind; schema messages go to AOnError.
std::unique_ptr<TDocxPartHolder> CreateDocxPart(TDocxPartKind AKind, TXsbErrorEvent AOnError);

}  // namespace kdn
