#pragma once
// Quorvel's front door for programs of the FMX deliverable (QuorvelFmxPkg, pkg-config
// quorvel-fmx): load, edit, save, render pages to pictures, preview and print, and the datasets
// with the routines that copy records into form fields. This deliverable writes no PDF, reads no
// Word 97-2003 files and has no report component.
//
//   kdn::TQuorvelFmx doc;
//   doc.LoadFromFile(u"in.docx");
//   doc.SaveToFile(u"out.rtf");
//
// Errors are kdn::Exception (the text in Message()).
#include "component/KDNFormatRoutes.h"
#include "component/KDNPagePictures.h"
#include "data/DB.h"
#include "data/DBClient.h"
#include "data/DBSQLite.h"
#include "data/KDNDbUtils.h"
#include "fmx/KDNPreviewFmx.h"
#include "fmx/QuorvelFmx.h"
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
