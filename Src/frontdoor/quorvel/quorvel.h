#pragma once
// Quorvel's front door: what an application needs to load, edit, save, export PDF, render pages
// to pictures and print, in one include.
//
//   kdn::TQuorvelVcl doc;                   // a new document: one empty paragraph
//   doc.LoadFromFile(u"in.docx");           // the type comes from the extension
//   doc.Editor()->AppendPara(u"Done");      // edit through the editor's programming interface
//   doc.SaveToFile(u"out.docx");            // through a temporary file, renamed when complete
//   doc.SaveToFilePDF(u"out.pdf", false, u"", u"", {kdn::epPrinting});
//   kdn::TKDNPagePictures pages(doc.Editor(), 96);  // pages.SavePagePNG(0, u"page-1.png")
//
// Errors are kdn::Exception (the text in Message()).
#include "component/KDNPagePictures.h"
#include "layout/KDNCommands.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNLogParas.h"
#include "PDF/KDNPdfPermissions.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"
#include "vcl/QuorvelVcl.h"
