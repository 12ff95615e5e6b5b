#pragma once
// Loads RTF text into a fresh editor and renders what the reader built as compact text, so that
// tests compare whole documents with one expected line.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PaperHook.h"
#include "formats/KDNReadRTF.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNLogParas.h"
#include "rtl/Types.h"

namespace kdn::test {

std::string U8(const String &AText);

// Paragraphs joined by '\n'; runs in order: text as it is, <tab>, <line>, <page>,
// <column>, <a ADDR>text</a> (<a #NAME> for a link to a bookmark), <f INSTRUCTION>text</f> for a field
// whose result layout makes, <F INSTRUCTION>|result</F> for one kept with its result, <img WxH>,
// <fnref>/<enref> for a note's mark in the text, <fn>/<en> for it in the note, <bm NAME> for a
// bookmark marker, <c> for a comment marker; field characters <{, | and }> around [INSTRUCTION]
// pieces for a field held in pieces; a table is [cell|cell;next row] with the paragraphs
// of a cell joined by '/'.
std::string DumpParas(TKDNLogParas *AParas, const char *ASeparator = "\n");

struct RtfFixture : ::testing::Test {
  TPaperHook Paper;
  TKDNErrorManager Errors;
  std::unique_ptr<TKDNLogDocEditor> Doc;

  RtfFixture();
  ~RtfFixture() override;
  // Loads the whole document from RTF text; raises what the reader raises.
  void Load(const std::string &ARtf);
  // The message of the exception a load raises, or "no exception".
  std::string LoadError(const std::string &ARtf);
  std::string Body() { return DumpParas(Doc->Paras()); }
  TKDNLogPara *Para(int AIndex);
  TKDNCharRun *Run(int APara, int ARun);
};

}  // namespace kdn::test
