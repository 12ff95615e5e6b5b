/*
 * Makes PNG pictures byte by byte with zlib and packs them into a DOCX built in memory. PngPutBE32
 * and PngChunk give the framing that both PNG builders share. OneColourPng streams its rows
 * through deflate, so the decoded picture never exists as a whole, while SolidPng lays out all its
 * rows first and packs them in one call. PicturesDocx calls OneColourPng once a picture, gathers
 * the matching markup and relationships in the same loop, and hands the list of parts to
 * ZipPackage.
 */
#pragma once
// A DOCX of large one-colour PNG pictures for the tests and benchmarks of saving pictures: each
// picture is a few kilobytes on disk and ASide x ASide x 4 bytes decoded.
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ZipPackage.h"

namespace kdn::test {

// PNG stores its integers most significant byte first, so the shift runs from 24 down to 0: 300
// (0x12C) is appended as 00 00 01 2C.
inline void PngPutBE32(std::string &AOut, uint32_t AValue) {
  for (int shift = 24; shift >= 0; shift -= 8) AOut += static_cast<char>((AValue >> shift) & 0xFF);
}

// AType must hold at least four characters, as exactly four are read. The length counts AData
// alone but the CRC covers type and data, so the two are joined first; empty data gives a chunk of
// 12 bytes.
inline std::string PngChunk(const char *AType, const std::string &AData) {
  std::string out;
  PngPutBE32(out, static_cast<uint32_t>(AData.size()));
  const std::string body = std::string(AType, 4) + AData;
  out += body;
  PngPutBE32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef *>(body.data()), body.size())));
  return out;
}

// A PNG of one colour with alpha, deflated row by row as it is made.
inline std::string OneColourPng(uint32_t ASide, uint8_t ARed) {
  std::string header;
  PngPutBE32(header, ASide);
  PngPutBE32(header, ASide);
  // Eight bits a channel and colour type 6, RGB with alpha. The length 5 is given because a plain
  // C string would end at the first zero byte.
  header += std::string("\x08\x06\x00\x00\x00", 5);
  // Byte 0 of a row is its PNG filter type, 0 for none, so pixel x begins at 1 + 4 * x: with ASide
  // 2 a row has 9 bytes and its second pixel starts at 5.
  std::string row(1 + 4 * ASide, '\0');
  for (uint32_t x = 0; x < ASide; ++x) {
    row[1 + 4 * x] = static_cast<char>(ARed);
    row[2 + 4 * x] = 30;
    row[3 + 4 * x] = 40;
    row[4 + 4 * x] = static_cast<char>(0xFF);
  }
  z_stream z{};
  deflateInit(&z, 9);
  std::string packed;
  std::vector<Bytef> out(1 << 16);
  for (uint32_t y = 0; y < ASide; ++y) {
    z.next_in = reinterpret_cast<Bytef *>(row.data());
    z.avail_in = static_cast<uInt>(row.size());
    // Z_FINISH comes with the last row only, since deflate takes no new input after it.
    const int flush = y + 1 == ASide ? Z_FINISH : Z_NO_FLUSH;
    // A full output buffer means deflate may have more to give, so it is called again until it
    // leaves room; moving on sooner could replace input it has not read yet.
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, flush);
      packed.append(reinterpret_cast<const char *>(out.data()), out.size() - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) + PngChunk("IDAT", packed) +
         PngChunk("IEND", "");
}

// A PNG of one colour (red in the high byte), AWidth x AHeight pixels; with APerMetre above 0 it
// states its resolution (pHYs) in pixels per metre when AUnit is 1, an aspect ratio only when 0.
inline std::string SolidPng(uint32_t AWidth, uint32_t AHeight, uint32_t ARgb, uint32_t APerMetre = 0,
                            uint8_t AUnit = 1) {
  std::string header;
  PngPutBE32(header, AWidth);
  PngPutBE32(header, AHeight);
  // Colour type 2 is RGB without alpha, so a pixel takes three bytes here, not four.
  header += std::string("\x08\x02\x00\x00\x00", 5);
  std::string row(1, '\0');
  for (uint32_t x = 0; x < AWidth; ++x)
    row += {static_cast<char>(ARgb >> 16), static_cast<char>(ARgb >> 8), static_cast<char>(ARgb)};
  std::string rows;
  for (uint32_t y = 0; y < AHeight; ++y) rows += row;
  // compressBound is the worst case, so the buffer cannot be too small; compress then sets size to
  // the bytes really used and the string is cut to that.
  uLongf size = compressBound(static_cast<uLong>(rows.size()));
  std::string packed(size, '\0');
  compress(reinterpret_cast<Bytef *>(packed.data()), &size, reinterpret_cast<const Bytef *>(rows.data()),
           static_cast<uLong>(rows.size()));
  packed.resize(size);
  std::string phys;
  // With 0 phys stays empty and adds nothing to the file. Otherwise the one value serves both
  // axes, and the chunk stands before IDAT, where PNG requires it.
  if (APerMetre > 0) {
    PngPutBE32(phys, APerMetre);
    PngPutBE32(phys, APerMetre);
    phys = PngChunk("pHYs", phys + static_cast<char>(AUnit));
  }
  return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) + phys + PngChunk("IDAT", packed) +
         PngChunk("IEND", "");
}

// ACount pictures, each in a paragraph of its own, 2 inches a side.
inline std::string PicturesDocx(int ACount, uint32_t ASide) {
  const std::string ns =
      "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
      "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
      "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"";
  std::string body, rels;
  TPackageParts parts;
  // Counting from 1 lets one number tie a picture together: the third has the relationship rId3,
  // which its blip names and which points to media/image3.png.
  for (int i = 1; i <= ACount; ++i) {
    const std::string n = std::to_string(i);
    // Extents are in EMU, 914400 to the inch, so 1828800 is 2 inches whatever ASide is.
    body += "<w:p><w:r><w:t>Picture " + n +
            "</w:t></w:r><w:r><w:drawing><wp:inline><wp:extent cx=\"1828800\" cy=\"1828800\"/><wp:docPr id=\"" + n +
            "\" name=\"p" + n +
            "\"/><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
            "<pic:pic><pic:nvPicPr><pic:cNvPr id=\"" +
            n + "\" name=\"p" + n + ".png\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"rId" + n +
            "\"/></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1828800\" cy=\"1828800\"/>"
            "</a:xfrm><a:prstGeom prst=\"rect\"/></pic:spPr></pic:pic></a:graphicData></a:graphic></wp:inline>"
            "</w:drawing></w:r></w:p>";
    rels += "<Relationship Id=\"rId" + n +
            "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
            "Target=\"media/image" +
            n + ".png\"/>";
    // The red value is cut to a byte: picture 13 gets 260 - 256 = 4. Pictures 1 to 64 all differ
    // in it; picture 65 has the bytes of picture 1 again.
    parts.emplace_back("word/media/image" + n + ".png", OneColourPng(ASide, static_cast<uint8_t>(20 * i)));
  }
  // These parts are made after the loop because the document and its relationships need the
  // finished body and rels; inserting at the front puts them before the pictures in the list.
  parts.insert(parts.begin(),
               {{"[Content_Types].xml",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
                 "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
                 "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default "
                 "Extension=\"xml\" ContentType=\"application/xml\"/><Default Extension=\"png\" "
                 "ContentType=\"image/png\"/><Override PartName=\"/word/document.xml\" "
                 "ContentType=\"application/"
                 "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
                {"_rels/.rels",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                 "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
                 "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                 "Target=\"word/document.xml\"/></Relationships>"},
                {"word/document.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document " + ns + "><w:body>" +
                                          body + "</w:body></w:document>"},
                {"word/_rels/document.xml.rels",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                 "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                     rels + "</Relationships>"}});
  return ZipPackage(parts);
}

}  // namespace kdn::test
