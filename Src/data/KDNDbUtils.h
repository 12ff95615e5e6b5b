#pragma once
// Copying the current record of a dataset into a document's form fields and bookmarks, and form
// fields back into the record. A dataset field named N meets the document object named
// ADocPrefix + N without its first Length(ADsPrefix) characters: only the dataset prefix's
// length counts, its characters are not compared.
#include "rtl/Types.h"

namespace kdn {

class TDataSet;
class TKDNComplexFields;
class TKDNBookmarks;

// The document name that dataset field AFieldName maps to.
String KDNDbMapName(const String &AFieldName, const String &ADsPrefix, const String &ADocPrefix);

void FillFormFromDataSet(TKDNComplexFields *AFields, TDataSet *ADataSet, const String &ADsPrefix,
                         const String &ADocPrefix);
// Writes the fields' texts into the record; the caller puts the dataset in edit state and posts.
void FillDataSetFromForm(TDataSet *ADataSet, TKDNComplexFields *AFields, const String &ADsPrefix,
                         const String &ADocPrefix);
void FillBookmarksFromDataSet(TKDNBookmarks *ABookmarks, TDataSet *ADataSet, const String &ADsPrefix,
                              const String &ADocPrefix);

}  // namespace kdn
