/*
 * Turns a byte string into a PDF file. The first byte sets document options, two passwords follow
 * when encryption is chosen, and the rest is a run of operation codes with their operands. Reads
 * go through one forward-only cursor, so a change to what one operation reads shifts the meaning
 * of the bytes after it and of stored inputs. Operations share the document, its canvas, the
 * optional content groups and an image count, so earlier ones shape what later ones meet. When the
 * input is used up, the document is saved and its bytes returned.
 */
#pragma once
// Drives a PDF document and its canvas with operations read from bytes, and saves it. Shared by
// the fuzz target and the test that checks the files of the seeds with qpdf.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "PDF/KDNPdfEngine.h"
#include "gdi/KDNDIBitmap.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace kdn::pdffuzz {

// Holds pointers into the caller's buffer without copying it, so the buffer must outlive the
// reader.
class TReader {
 public:
  TReader(const uint8_t *AData, size_t ASize) : P(AData), E(AData + ASize) {}
  bool AtEnd() const { return P >= E; }
  // Past the end it yields 0 and P stays at E, so an operation cut short still runs: a final lone
  // byte 1 becomes MoveTo(0, 0).
  uint8_t Byte() { return P < E ? *P++ : 0; }
  // A coordinate: a signed 16-bit value in quarter points; one value in 64 is huge.
  float Coord() {
    int v = static_cast<int16_t>(Byte() | (Byte() << 8));
    // Negative values match too: -1 has its low six bits set and gives -1e30. The largest result,
    // about 3.3e34, is still a finite float. Other values lie between -8192 and 8191.5, 10 giving
    // 2.5.
    if ((v & 63) == 63) return static_cast<float>(v) * 1e30f;
    return static_cast<float>(v) / 4;
  }
  // The first byte modulo 48 is the length, so 50 asks for 2 characters. The string is shorter
  // when the input ends first.
  std::string Bytes() {
    size_t n = Byte() % 48;
    std::string s;
    while (n-- && P < E) s += static_cast<char>(*P++);
    return s;
  }

 private:
  const uint8_t *P;
  const uint8_t *E;
};

// The saved file; empty when the engine refused the save (no page, for instance).
inline std::string Run(const uint8_t *AData, size_t ASize) {
  TReader r(AData, ASize);
  uint8_t options = r.Byte();
  std::unique_ptr<TPdfEncryption> enc;
  if (options & 3) {
    String user = UTF8ToString(r.Bytes());
    // The fixed prefix keeps the owner password from being empty, even when the input has run out.
    String owner = u"owner" + UTF8ToString(r.Bytes());
    // Bit 0 wins: options 1 and 3 take elRC4_40, only 2 takes elRC4_128.
    enc = TPdfEncryption::New(options & 1 ? elRC4_40 : elRC4_128, user, owner, {epPrinting});
  }
  // PDF/A forbids encryption, so options 5 encrypts and drops PDF/A. This must be worked out
  // before enc is moved into the document, which leaves it null.
  bool pdfa = (options & 4) && !enc;
  TPdfDocument doc((options & 8) != 0, 0, pdfa, std::move(enc));
  if (options & 16) doc.SetUseOptionalContent(true);
  if (options & 32) doc.SetGeneratePDF15File(true);
  if (options & 64) doc.SetCompressionMethod(cmNone);
  // No page is added up front, so drawing operations can arrive before the first AddPage.
  TPdfCanvas *c = doc.Canvas();
  std::vector<TPdfOptionalContentGroup *> groups;
  int images = 0;
  while (!r.AtEnd()) {
    uint8_t op = r.Byte();
    // The try sits inside the loop so that a refused operation does not end the run; the bytes it
    // read stay consumed. Exceptions of other types leave Run.
    try {
      switch (op % 32) {
        case 0:
          doc.AddPage();
          break;
        case 1:
          c->MoveTo(r.Coord(), r.Coord());
          break;
        case 2:
          c->LineTo(r.Coord(), r.Coord());
          break;
        case 3:
          c->CurveToC(r.Coord(), r.Coord(), r.Coord(), r.Coord(), r.Coord(), r.Coord());
          break;
        case 4:
          c->Rectangle(r.Coord(), r.Coord(), r.Coord(), r.Coord());
          break;
        case 5:
          switch (r.Byte() % 6) {
            case 0:
              c->Stroke();
              break;
            case 1:
              c->Fill();
              break;
            case 2:
              c->ClosepathEofillStroke();
              break;
            case 3:
              c->NewPath();
              break;
            case 4:
              c->GSave();
              break;
            default:
              c->GRestore();
          }
          // The breaks above leave only the inner switch; this one ends the outer case.
          break;
        case 6:
          c->SetRGBFillColor(static_cast<TPdfColor>(r.Byte() | (r.Byte() << 8) | (r.Byte() << 16) | (r.Byte() << 24)));
          break;
        case 7:
          c->SetLineWidth(r.Coord());
          c->SetDash({r.Byte(), r.Byte()}, r.Byte());
          break;
        case 8:
          c->SetPDFFont(doc.GetStandardFont(r.Byte() % 3, {static_cast<TPdfFontStyle>(r.Byte() % 2)}), r.Coord());
          break;
        case 9:
          c->TextOut(r.Coord(), r.Coord(), r.Bytes());
          break;
        case 10:
          c->TextOutW(r.Coord(), r.Coord(), UTF8ToString(r.Bytes()));
          break;
        case 11:
          c->SetCharSpace(r.Coord());
          c->SetWordSpace(r.Coord());
          break;
        case 12:
          c->SetHorizontalScaling(r.Coord());
          c->SetLeading(r.Coord());
          break;
        case 13:
          c->Ellipse(r.Coord(), r.Coord(), r.Coord(), r.Coord());
          break;
        case 14:
          c->RoundRect(r.Coord(), r.Coord(), r.Coord(), r.Coord(), r.Coord(), r.Coord());
          break;
        case 15: {
          c->BeginText();
          c->TextRect(PdfRect(r.Coord(), r.Coord(), r.Coord(), r.Coord()), r.Bytes(),
                      static_cast<TPdfAlignment>(r.Byte() % 3), r.Byte() & 1);
          c->EndText();
          break;
        }
        case 16:
          c->MultilineTextRect(PdfRect(r.Coord(), r.Coord(), r.Coord(), r.Coord()), r.Bytes(), r.Byte() & 1);
          break;
        case 17: {
          // Caps the work spent on images. From the ninth request on, no operands are read, so the
          // bytes that follow are taken as operations.
          if (++images > 8) break;
          const TPixelFormat formats[] = {pf1bit, pf4bit, pf8bit, pf16bit, pf24bit, pf32bit};
          int w = 1 + r.Byte() % 16, h = 1 + r.Byte() % 16;
          TKDNDIBitmap b(w, h, formats[r.Byte() % 6]);
          // Multiplying by 0x010101 repeats the byte in three channels, a grey: 0x80 becomes
          // 0x808080, and 0xFF the white that may be made transparent below.
          for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) b.SetPixel(x, y, r.Byte() * 0x010101);
          if (r.Byte() & 1) b.SetTransparentColor(0xFFFFFF);
          TPdfBox at = PdfBox(r.Coord(), r.Coord(), r.Coord(), r.Coord());
          doc.CreateOrGetImage(&b, &at);
          break;
        }
        case 18: {
          std::string bytes = r.Bytes();
          TMemoryStream m;
          m.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
          doc.AddXObject(r.Bytes(), TPdfImage::CreateJpegDirect(&doc, m, true));
          break;
        }
        case 19:
          // The name is raw input, so it may equal one given to AddXObject or match nothing.
          c->DrawXObject(r.Coord(), r.Coord(), r.Coord(), r.Coord(), r.Bytes());
          break;
        case 20:
          doc.CreateBookMark(r.Coord(), r.Bytes());
          break;
        case 21:
          doc.CreateLink(PdfRect(r.Coord(), r.Coord(), r.Coord(), r.Coord()), r.Bytes(),
                         static_cast<TPdfAnnotationBorder>(r.Byte() % 5), r.Coord());
          break;
        case 22:
          doc.CreateHyperLink(PdfRect(r.Coord(), r.Coord(), r.Coord(), r.Coord()), r.Bytes());
          break;
        case 23:
          doc.CreateOutline(UTF8ToString(r.Bytes()), r.Byte() % 5, r.Coord());
          break;
        case 24: {
          // The empty check avoids a modulo by zero; with no group yet, no byte is read for the
          // choice.
          TPdfOptionalContentGroup *parent = groups.empty() ? nullptr : groups[r.Byte() % groups.size()];
          // Only non-null results are kept, so later picks from groups are never null.
          if (TPdfOptionalContentGroup *g =
                  doc.CreateOptionalContentGroup(parent, UTF8ToString(r.Bytes()), r.Byte() & 1))
            groups.push_back(g);
          break;
        }
        case 25:
          c->BeginMarkedContent(groups.empty() ? nullptr : groups[r.Byte() % groups.size()]);
          break;
        case 26:
          c->EndMarkedContent();
          break;
        case 27:
          doc.Info()->SetTitle(UTF8ToString(r.Bytes()));
          doc.Info()->SetKeywords(UTF8ToString(r.Bytes()));
          break;
        case 28:
          c->SetTextRise(static_cast<int8_t>(r.Byte()));
          c->ShowText(r.Bytes(), r.Byte() & 1);
          break;
        case 29:
          c->ConcatToCTM(r.Coord(), r.Coord(), r.Coord(), r.Coord(), r.Coord(), r.Coord(), r.Byte() % 8);
          break;
        case 30:
          doc.CreateAnnotation(static_cast<TPdfAnnotationSubType>(r.Byte() % 2),
                               PdfRect(r.Coord(), r.Coord(), r.Coord(), r.Coord()));
          break;
        default:
          c->SetCMYKStrokeColor(r.Byte(), r.Byte(), r.Byte(), r.Byte());
      }
    } catch (const EPdfInvalidValue &) {
    } catch (const EPdfInvalidOperation &) {
    }
  }
  TMemoryStream out;
  try {
    doc.SaveToStream(out);
  } catch (const EPdfInvalidOperation &) {
    return std::string();
  }
  // The explicit length keeps zero bytes in the file, and the copy outlives the local stream.
  return std::string(reinterpret_cast<const char *>(out.Memory()), static_cast<size_t>(out.Size()));
}

}  // namespace kdn::pdffuzz
