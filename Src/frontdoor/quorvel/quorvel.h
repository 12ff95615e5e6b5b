#pragma once
// Quorvel's front door for programs of the VCL deliverable (QuorvelVclPkg, pkg-config quorvel):
// what an application needs to load, edit, save, export PDF, render pages to pictures, preview,
// print and fill reports, in one include. Programs of the FMX deliverable include
// <quorvel/quorvel-fmx.h> instead.
//
//   kdn::TQuorvelVcl doc;                   // a new document: one empty paragraph
//   doc.LoadFromFile(u"in.docx");           // the type comes from the extension
//   doc.Editor()->AppendPara(u"Done");      // edit through the editor's programming interface
//   doc.SaveToFile(u"out.docx");            // through a temporary file, renamed when complete
//   doc.SaveToFilePDF(u"out.pdf", false, u"", u"owner", {kdn::epPrinting});
//   kdn::TKDNPagePictures pages(doc.Editor(), 96);  // pages.SavePagePNG(0, u"page-1.png")
//   kdn::TKDNPrintVcl print(nullptr);       // print.SetDocument(doc.Editor()); print.Print();
//
// Errors are kdn::Exception (the text in Message()).
#include "PDF/KDNPdfPermissions.h"
#include "component/KDNFormatRoutes.h"
#include "component/KDNPagePictures.h"
#include "data/DB.h"
#include "data/DBClient.h"
#include "data/DBSQLite.h"
#include "data/KDNDbUtils.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNCommands.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNLogParas.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"
#include "ui/KDNUiPrinter.h"
#include "vcl/KDNPreviewVcl.h"
#include "vcl/KDNReportVcl.h"
#include "vcl/QuorvelVcl.h"
