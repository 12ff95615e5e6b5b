// End to end: the fixture templates (made by Tests/data/reports/make_templates.py) run over an
// SQLite database the test makes and over in-memory datasets with the same rows; each result is
// saved as DOCX, loaded again, and its text compared with the committed expected text (checked
// once against an independent DOCX reader, see Tests/data/reports/check_results.sh).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ReportTestSupport.h"
#include "RequireTool.h"
#include "TestSupport.h"
#include "component_pdf/KDNExportPDF.h"
#include "data/DBSQLite.h"
#include "model/KDNCharRun.h"
#include "model/KDNGraphics.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"

using namespace kdn;
using namespace kdn::test;

namespace {

// Puts the same three small tables into either an SQLite file or client datasets, runs report
// templates over them and checks the outcome. Tables() holds the rows once, Data turns them into
// datasets keyed by table name, and a test hands one of these to the report before it loads the
// template. LoadFromFile already scans the bands, so CreateReport can follow directly. ResultText
// sends the result through a save and a reload, so the comparison covers the DOCX writer and
// reader as well as the report run. Because both kinds of dataset share one expected text, a
// difference between them shows as a failure.
struct Column {
  const char16_t *name;
  const char16_t *sqlType;
  TFieldType type;
  Integer size;
};
// A row lists its values in the order of the columns; both branches of Data match them by
// position, so a new column needs a value at the same place in each row.
struct Table {
  const char16_t *name;
  std::vector<Column> columns;
  std::vector<std::vector<TFieldValue>> rows;
};

const std::vector<Table> &Tables() {
  // Built on the first call and shared by the tests after that, hence const. Numbers are held as
  // Int64 or double to suit the column's type.
  static const std::vector<Table> tables{
      {u"customers",
       {{u"id", u"INTEGER", ftInteger, 0},
        {u"name", u"VARCHAR(30)", ftString, 30},
        {u"city", u"VARCHAR(30)", ftString, 30}},
       {{Int64(1), String(u"Anna"), String(u"Oslo")},
        {Int64(2), String(u"Björn"), String(u"Bergen")},
        {Int64(3), String(u"Chen"), String(u"Tromsø")}}},
      {u"orders",
       {{u"customer", u"VARCHAR(30)", ftString, 30},
        {u"item", u"VARCHAR(20)", ftString, 20},
        {u"qty", u"INTEGER", ftInteger, 0},
        {u"price", u"REAL", ftFloat, 0}},
       {{String(u"Anna"), String(u"pen"), Int64(2), 1.5},
        {String(u"Anna"), String(u"ink"), Int64(1), 4.25},
        {String(u"Björn"), String(u"pad"), Int64(5), 2.0},
        {String(u"Chen"), String(u"nib"), Int64(7), 0.8},
        {String(u"Chen"), String(u"cap"), Int64(1), 3.1}}},
      {u"labels",
       {{u"name", u"VARCHAR(20)", ftString, 20}, {u"code", u"VARCHAR(20)", ftString, 20}},
       {{String(u"Box A"), String(u"QV-0001")}, {String(u"Box B"), String(u"QV-0002")}}},
  };
  return tables;
}

// Writes a value as an SQL literal: Int64(2) gives 2, the text pen gives 'pen', and a variant that
// holds none of the three types gives NULL.
String SqlValue(const TFieldValue &v) {
  if (auto i = std::get_if<Int64>(&v)) return IntToStr(*i);
  if (auto d = std::get_if<double>(&v)) return FloatToStr(*d);
  if (auto s = std::get_if<String>(&v)) return u"'" + *s + u"'";
  return u"NULL";
}

// The datasets of one kind, named as the templates name them.
struct Data {
  TComponent owner{nullptr};
  std::map<String, TDataSet *> sets;
  // Stays empty for the in-memory kind; the destructor takes that as the sign that there is
  // nothing to delete.
  std::filesystem::path file;

  explicit Data(bool ASQLite) {
    if (ASQLite) {
      // The process id keeps test programs that run side by side apart. Within one process the
      // name is the same each time, so two SQLite Data objects must not live at once.
      file = std::filesystem::temp_directory_path() / ("quorvel-report-" + std::to_string(::getpid()) + ".db");
      // A file left by an earlier run would still hold the tables, and CREATE TABLE would fail on
      // them.
      std::filesystem::remove(file);
      auto *db = KDNOwned<TSQLiteConnection>(&owner);
      db->Open(UTF8ToString(file.string()), true);
      for (const Table &t : Tables()) {
        // The table and its rows go into one string of statements, run by a single ExecSQL. The
        // separator is put before each item but the first, so no comma has to be taken off the
        // end.
        String sql = u"CREATE TABLE " + String(t.name) + u" (";
        for (size_t c = 0; c < t.columns.size(); ++c)
          sql += (c ? u", " : u"") + String(t.columns[c].name) + u" " + t.columns[c].sqlType;
        sql += u");";
        for (const auto &row : t.rows) {
          sql += u"INSERT INTO " + String(t.name) + u" VALUES (";
          for (size_t c = 0; c < row.size(); ++c) sql += (c ? u", " : u"") + SqlValue(row[c]);
          sql += u");";
        }
        db->ExecSQL(sql);
        auto *q = KDNOwned<TSQLiteDataSet>(&owner);
        q->SetName(t.name);
        q->SetConnection(db);
        // SQL promises no order without ORDER BY. The rowid grows with the inserts, so the rows
        // come back in the order of Tables(), which the expected texts rely on.
        q->SetSQL(u"SELECT * FROM " + String(t.name) + u" ORDER BY rowid");
        q->Open();
        sets[t.name] = q;
      }
    } else {
      for (const Table &t : Tables()) {
        auto *ds = KDNOwned<TClientDataSet>(&owner);
        ds->SetName(t.name);
        // The fields must be defined before CreateDataSet, which builds the dataset from them.
        for (const Column &c : t.columns) ds->FieldDefs().Add(c.name, c.type, c.size);
        ds->CreateDataSet();
        for (const auto &row : t.rows) {
          ds->Append();
          for (size_t c = 0; c < row.size(); ++c) ds->Fields(static_cast<Integer>(c))->SetValue(row[c]);
          ds->Post();
        }
        sets[t.name] = ds;
      }
    }
  }
  ~Data() {
    if (!file.empty()) std::filesystem::remove(file);
  }
};

// Binary mode keeps the line ends as they are in the file. A file that cannot be opened gives an
// empty string, which never equals a result, since ResultText returns at least a line feed.
std::string ReadText(const std::filesystem::path &APath) {
  std::ifstream in(APath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The result saved as DOCX, loaded again and saved as text.
std::string ResultText(TKDNReport *AReport, const std::filesystem::path &ADocx) {
  AReport->DOCX()->SaveToFile(UTF8ToString(ADocx.string()));
  TQuorvelCore again;
  again.LoadFromFile(UTF8ToString(ADocx.string()));
  TMemoryStream text;
  again.SaveToStream(&text, aftTXT);
  std::string s(reinterpret_cast<const char *>(text.Memory()), static_cast<size_t>(text.Size()));
  // The byte order mark, the carriage returns and the number of closing line feeds are levelled
  // out, so that only the text counts: "a\r\n\r\n" becomes "a\n".
  if (s.rfind("\xEF\xBB\xBF", 0) == 0) s.erase(0, 3);
  std::string r;
  for (char c : s)
    if (c != '\r') r += c;
  while (!r.empty() && r.back() == '\n') r.pop_back();
  return r + "\n";
}

// The name is the stem of the template and of its expected text, and also part of the test's name,
// so it may hold only letters, digits and underscores.
struct Fixture {
  const char *name;
  const char16_t *main;  // the report's DataSet
};

// The flag chooses the data: true for SQLite, false for memory.
class ReportFixtures : public ::testing::TestWithParam<std::tuple<Fixture, bool>> {};

}  // namespace

TEST_P(ReportFixtures, RunAndCompareText) {
  const auto &[fixture, sqlite] = GetParam();
  auto tmpl = DataFile(std::string("reports/") + fixture.name + ".docx");
  // The templates are committed beside the test: one missing is a fault, not a reason to skip.
  ASSERT_TRUE(std::filesystem::exists(tmpl)) << tmpl;
  Data data(sqlite);
  TComponent owner(nullptr);
  auto *report = KDNOwned<TKDNReport>(&owner);
  // at() throws for a name that is not among the tables, where operator[] would quietly insert a
  // null dataset.
  TDataSet *main = data.sets.at(fixture.main);
  report->SetDataSet(main);
  // Every dataset is reachable by name from the report's dataset, as its detail would be.
  for (auto &[name, ds] : data.sets)
    if (ds != main) {
      if (auto *c = dynamic_cast<TClientDataSet *>(ds)) c->SetMasterLink(nullptr, u"", u"");
    }
  report->LoadFromFile(UTF8ToString(tmpl.string()));
  EXPECT_EQ(report->Errors()->ErrorCount(), 0);
  // Stricter than the error count above, as the list holds warnings too.
  EXPECT_EQ(Messages(report), std::vector<std::string>{});
  report->CreateReport();
  // The name carries the template and the kind of data, so the two runs of one template do not
  // overwrite each other.
  auto out = std::filesystem::temp_directory_path() /
             (std::string("quorvel-report-") + fixture.name + (sqlite ? "-sql" : "-mem") + ".docx");
  std::string got = ResultText(report, out);
  std::string expected = ReadText(DataFile(std::string("reports/") + fixture.name + ".expected.txt"));
  EXPECT_EQ(got, expected);
  // Keep the result for the oracle script when asked to.
  if (!std::getenv("QUORVEL_KEEP_REPORTS")) std::filesystem::remove(out);
}

// The label sheet's barcodes, exported to PDF and rendered, read back by an independent decoder
// as the dataset's values; the PDF passes a structural check.
TEST(ReportFixtureLabels, BarcodesDecodeToTheData) {
  KDN_REQUIRE_TOOL(test::HaveCommand("zbarimg"), "zbar-tools");
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftoppm"), "poppler-utils");
  KDN_REQUIRE_TOOL(test::HaveCommand("qpdf"), "qpdf");
  auto tmpl = DataFile("reports/labels.docx");
  Data data(true);
  TComponent owner(nullptr);
  auto *report = KDNOwned<TKDNReport>(&owner);
  report->SetDataSet(data.sets.at(u"labels"));
  report->LoadFromFile(UTF8ToString(tmpl.string()));
  report->CreateReport();
  auto dir = std::filesystem::temp_directory_path() / ("quorvel-labels-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto pdf = dir / "labels.pdf";
  KDNExportPDFToFile(report->DOCX()->Editor(), UTF8ToString(pdf.string()), TKDNPdfExportOptions());
  // qpdf also leaves with a code other than 0 for mere warnings, so this demands a file without
  // either. A failure here still lets the decoding go on, while a failed rendering below leaves
  // nothing to decode.
  EXPECT_EQ(std::system(("qpdf --check '" + pdf.string() + "' >/dev/null 2>&1").c_str()), 0);
  ASSERT_EQ(std::system(("pdftoppm -r 200 -png '" + pdf.string() + "' '" + (dir / "page").string() + "'").c_str()), 0);
  // The quotes end before the star so that the shell expands it to the page files. With --raw the
  // decoder prints the bare value without the barcode's kind in front.
  std::string codes = test::CommandOutput("zbarimg --raw -q '" + dir.string() + "'/page*.png");
  if (!std::getenv("QUORVEL_KEEP_REPORTS")) std::filesystem::remove_all(dir);
  std::vector<std::string> lines;
  size_t start = 0;
  // Cuts the output at line feeds, drops empty lines and keeps a last line that has no line feed.
  while (start < codes.size()) {
    size_t nl = codes.find('\n', start);
    if (nl == std::string::npos) nl = codes.size();
    if (nl > start) lines.push_back(codes.substr(start, nl - start));
    start = nl + 1;
  }
  // The decoder reports codes in the order it finds them, which need not be the order of the
  // records.
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"QV-0001", "QV-0002"}));

  // The pictures the saved document carries for other readers show each barcode's own bars.
  std::filesystem::create_directories(dir);
  // Numbers the picture files and proves at the end that the walk met both barcodes; without that
  // check a walk that found none would pass.
  int saved = 0;
  TKDNLogParas *paras = report->DOCX()->Editor()->Paras();
  for (int i = 0; i < paras->Count(); ++i)
    if (auto *p = dynamic_cast<TKDNLogPara *>(paras->Items(i)))
      for (int r = 0; r < p->Count(); ++r)
        if (auto *g = dynamic_cast<TKDNCharRunGraphic *>(p->Items(r)))
          if (auto *bc = dynamic_cast<TKDNGraphicBarcode *>(g->Graphic())) {
            ASSERT_NE(bc->Canvas(), nullptr);
            TMemoryStream png;
            bc->Canvas()->Bitmap()->SaveToStream(&png, aptPNG);
            auto file = dir / ("barcode" + std::to_string(saved++) + ".png");
            png.SaveToFile(file.string());
            EXPECT_EQ(test::CommandOutput("zbarimg --raw -q '" + file.string() + "'"), U8(bc->FText) + "\n");
          }
  EXPECT_EQ(saved, 2);
  std::filesystem::remove_all(dir);
}

// Four templates times two kinds of data make eight tests, with names such as list_sqlite and
// list_memory.
INSTANTIATE_TEST_SUITE_P(
    Templates, ReportFixtures,
    ::testing::Combine(::testing::Values(Fixture{"list", u"customers"}, Fixture{"invoice", u"orders"},
                                         Fixture{"table", u"orders"}, Fixture{"labels", u"labels"}),
                       ::testing::Bool()),
    [](const auto &info) {
      return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_sqlite" : "_memory");
    });

// What the scan makes of each fixture template: its bands (name, type, mode) and their fields.
TEST(ReportFixtureScan, TemplatesScanToTheirBandsAndFields) {
  struct Case {
    const char *file;
    const char16_t *main;
    std::vector<std::string> bands;
  } cases[] = {
      {"list", u"customers", {"customers type 1 mode 0: db db db"}},
      {"invoice",
       u"orders",
       {"customer type 6 mode 0: db", "lines type 1 mode 0: db db db", "totals type 7 mode 0: formula formula",
        "closing type 3 mode 0: formula formula"}},
      {"table", u"orders", {"rows type 1 mode 1: db db db formula"}},
      {"labels", u"labels", {"labels type 1 mode 0: barcode db"}},
  };
  // Indexed by the number of the field's type, so the order has to follow the enumeration and a
  // new type needs an entry here.
  const char *kinds[] = {"unknown", "db", "formula", "graphic", "barcode", "parameter", "cell"};
  for (const Case &c : cases) {
    auto tmpl = DataFile(std::string("reports/") + c.file + ".docx");
    ASSERT_TRUE(std::filesystem::exists(tmpl)) << tmpl;
    // The scan resolves field names but prints nothing, so one kind of data is enough.
    Data data(false);
    TComponent owner(nullptr);
    auto *report = KDNOwned<TKDNReport>(&owner);
    report->SetDataSet(data.sets.at(c.main));
    report->LoadFromFile(UTF8ToString(tmpl.string()));
    std::vector<std::string> got;
    for (int b = 0; b < report->Bands()->Count(); ++b) {
      TKDNReportBand *band = report->Bands()->Items(b);
      // Puts a band into one comparable line, such as "labels type 1 mode 0: barcode db".
      std::string line =
          U8(band->Name()) + " type " + std::to_string(band->Type_()) + " mode " + std::to_string(band->Mode()) + ":";
      for (int i = 0; i < band->Count(); ++i) line += std::string(" ") + kinds[band->Items(i)->Type_()];
      got.push_back(line);
    }
    EXPECT_EQ(got, c.bands) << c.file;
    EXPECT_EQ(Messages(report), std::vector<std::string>{}) << c.file;
  }
}
