// Plain text in the table of formats: read and written by the document itself.
#include <vector>

#include "KDNFormatRoutes.h"
#include "KDNFormatRoutesPriv.h"
#include "formats/KDNSaveWarnings.h"
#include "layout/KDNImportDoc.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace kdn {

namespace {

// What remains of the stream from its position, as text: after a byte-order mark in its
// encoding, else UTF-8 when the bytes are UTF-8 (the code page of text files on this system), else
// the 8-bit code page.
void ReadTXT(TKDNLogDocEditor *AEditor, TStream *AStream, const String &) {
  Int64 count = AStream->Size() - AStream->Position();
  RawByteString bytes(static_cast<size_t>(count > 0 ? count : 0), '\0');
  if (!bytes.empty()) AStream->ReadBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
  String text = KDNDecodePlainText(bytes);
  // The text save ends every paragraph with a line end; the last one closes the last paragraph
  // rather than starting an empty one, so a saved file loads back with the same paragraphs.
  if (!text.empty() && text.back() == u'\n') text.pop_back();
  if (!text.empty() && text.back() == u'\r') text.pop_back();
  // Files written on other systems end their lines with a lone LF or CR: each is a paragraph end.
  String lines;
  lines.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    Char c = text[i];
    if (c == u'\r' || c == u'\n') {
      lines += u"\r\n";
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else {
      lines += c;
    }
  }
  AEditor->Clear();
  AEditor->BeginUpdate();
  AEditor->SetFileText(lines);
  AEditor->EndUpdate();
}

// The equations of the paragraphs, and of the tables among them at every depth.
Integer EquationsIn(TKDNLogParas *AParas) {
  Integer count = 0;
  std::vector<TKDNLogParas *> lists{AParas};
  while (!lists.empty()) {
    TKDNLogParas *paras = lists.back();
    lists.pop_back();
    for (int i = 0; paras && i < paras->Count(); ++i) {
      TKDNLogParaItem *item = paras->Items(i);
      if (item->Type_() == alptTable) {
        auto *table = static_cast<TKDNTable *>(item);
        for (int r = 0; r < table->Count(); ++r)
          for (int c = 0; c < table->GetRows(r)->Count(); ++c) lists.push_back(table->GetRows(r)->GetCells(c)->Paras());
        continue;
      }
      auto *para = static_cast<TKDNLogPara *>(item);
      for (int k = 0; k < para->Count(); ++k)
        if (KDNIsEquation(para->Items(k))) ++count;
    }
  }
  return count;
}

// UTF-8 without a byte-order mark: the code page of text files on this system, which holds every
// letter of the document.
void WriteTXT(TKDNLogDocEditor *AEditor, TStream *AStream, const TKDNSaveTarget &) {
  const std::string text = StringToUTF8(AEditor->GetFileText());
  if (!text.empty()) AStream->WriteBuffer(text.data(), static_cast<Int64>(text.size()));
  // The file holds no equation: its text stands for it.
  KDNWarnEquationsAsText(AEditor->Errors(), EquationsIn(AEditor->Paras()), u"the file");
  KDNWarnChunksLost(AEditor->Errors(), KDNKeptChunksIn(AEditor->Paras()), u"the file");
}

}  // namespace

void KDNRegisterRoutesTXT() {
  KDNRegisterReadRoute(aftTXT, ReadTXT);
  KDNRegisterWriteRoute(aftTXT, WriteTXT);
}

}  // namespace kdn
