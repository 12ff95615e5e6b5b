/*
 * Copies text between the current record of a dataset and the form fields or bookmarks of a
 * document. Each copy walks the dataset's fields, maps every name through KDNDbMapName and skips a
 * field whose mapped name finds no document object.
 */
#include "data/KDNDbUtils.h"

#include "data/DB.h"
#include "model/KDNFields.h"

namespace kdn {

String KDNDbMapName(const String &AFieldName, const String &ADsPrefix, const String &ADocPrefix) {
  size_t k = ADsPrefix.size();
  // With prefixes "T_" and "Doc", "T_Name" becomes "DocName". A name no longer than the dataset
  // prefix gives "Doc" alone; the size test also keeps substr from starting past the end, which
  // would throw.
  return ADocPrefix + (AFieldName.size() > k ? AFieldName.substr(k) : String());
}

void FillFormFromDataSet(TKDNComplexFields *AFields, TDataSet *ADataSet, const String &ADsPrefix,
                         const String &ADocPrefix) {
  for (Integer i = 0; i < ADataSet->FieldCount(); ++i) {
    TField *f = ADataSet->Fields(i);
    if (TKDNComplexField *cf = AFields->GetFields(KDNDbMapName(f->FieldName(), ADsPrefix, ADocPrefix)))
      cf->SetPlainText(f->AsString());
  }
}

void FillDataSetFromForm(TDataSet *ADataSet, TKDNComplexFields *AFields, const String &ADsPrefix,
                         const String &ADocPrefix) {
  for (Integer i = 0; i < ADataSet->FieldCount(); ++i) {
    TField *f = ADataSet->Fields(i);
    if (TKDNComplexField *cf = AFields->GetFields(KDNDbMapName(f->FieldName(), ADsPrefix, ADocPrefix)))
      f->SetAsString(cf->GetPlainText());
  }
}

void FillBookmarksFromDataSet(TKDNBookmarks *ABookmarks, TDataSet *ADataSet, const String &ADsPrefix,
                              const String &ADocPrefix) {
  for (Integer i = 0; i < ADataSet->FieldCount(); ++i) {
    TField *f = ADataSet->Fields(i);
    if (TKDNBookmark *b = ABookmarks->GetBookmarks(KDNDbMapName(f->FieldName(), ADsPrefix, ADocPrefix)))
      b->SetPlainText(f->AsString());
  }
}

}  // namespace kdn
