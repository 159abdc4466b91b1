// Every page of a fixed tree of Japanese files (Shift_JIS, EUC-JP, ISO-2022-JP)
// under several option sets, drawn on the fake device and written out operation by
// operation. The records are compared with files kept under tests/fixtures/golden:
// any change in where a row breaks, how wide a character counts, which tab stop a
// column reaches or what a header says shows up as a changed line there.
//
// TESS_REGENERATE_GOLDEN=1 writes the records anew instead of comparing them.

#include "conv/FileConv.h"
#include "platform/Canvas.h"
#include "platform/Codepage.h"
#include "support/RecordingCanvas.h"
#include "EngineFixture.h"

#include <QDateTime>
#include <QFile>

#include <functional>
#include <map>
#include <sstream>

namespace {

// The drawn text as UTF-8, whatever form the canvas keeps it in.
std::string Utf8(const QString& s) {
  return s.toStdString();
}
[[maybe_unused]] std::string Utf8(const std::string& cp932) {
  return Cp932ToQString(cp932).toStdString();
}

std::string ColorName(const QColor& c) {
  return c.name(QColor::HexArgb).toStdString();
}

std::string Describe(const TCanvasOp& op) {
  std::ostringstream out;
  switch (op.Kind) {
  case TCanvasOp::opLine:
    out << "line " << op.X1 << ' ' << op.Y1 << ' ' << op.X2 << ' ' << op.Y2 << " pen " << int(op.Pen.Style)
        << '/' << op.Pen.Width << '/' << ColorName(op.Pen.Color);
    break;
  case TCanvasOp::opFill:
    out << "fill " << op.X1 << ' ' << op.Y1 << ' ' << op.X2 << ' ' << op.Y2 << " brush "
        << int(op.Brush.Style) << '/' << ColorName(op.Brush.Color);
    break;
  case TCanvasOp::opRect:
    out << "rect " << op.X1 << ' ' << op.Y1 << ' ' << op.X2 << ' ' << op.Y2 << " pen " << int(op.Pen.Style)
        << '/' << op.Pen.Width << " brush " << int(op.Brush.Style) << '/' << ColorName(op.Brush.Color);
    break;
  case TCanvasOp::opText:
    out << "text " << op.X1 << ' ' << op.Y1 << " font " << op.Font.Name.toStdString() << '/' << op.Font.Size
        << '/' << int(op.Font.Style) << '/' << op.FontHeight << " |" << Utf8(op.Text) << '|';
    break;
  }
  return out.str();
}

struct TGoldenCase {
  const char* Name;
  std::function<void(TPrintOptions&, TPrintDocument&)> Setup;
};

void Margins(TPrintOptions& o, double left, double top, double right, double bottom) {
  o.SetMargin(MarginLeft, {left, luPoint});
  o.SetMargin(MarginTop, {top, luPoint});
  o.SetMargin(MarginRight, {right, luPoint});
  o.SetMargin(MarginBottom, {bottom, luPoint});
}

// A4 at 72 dpi is 595 x 842 points; the margins leave bodies a few dozen characters
// wide, so that long lines wrap many times.
const TGoldenCase GoldenCases[] = {
    {"default",
     [](TPrintOptions& o, TPrintDocument&) { Margins(o, 20, 20, 595 - 20 - 300, 842 - 20 - 300); }},
    {"numbers-headers-wordwrap-kinsoku",
     [](TPrintOptions& o, TPrintDocument&) {
       Margins(o, 30, 10, 595 - 30 - 250, 842 - 10 - 260);
       o.PrintFlags = TPrintFlags{PrintLineNumber, PrintPageNumber, PrintTotalPages, PrintDate,
                                  PrintFileName,   PrintFileHeader, FileLocalPageNumber};
       o.Distribution = dsSolid;
       o.WordWrap = true;
       o.Kinsoku = true;
       o.TabWidth = 8;
     }},
    {"nowrap",
     [](TPrintOptions& o, TPrintDocument&) {
       Margins(o, 10, 10, 595 - 10 - 200, 842 - 10 - 150);
       o.WrapStyle = wsNoWrap;
       o.PrintFlags = TPrintFlags{PrintFileHeader, PrintLineNumber};
       o.Distribution = dsDotted;
     }},
    {"alignprev-linegap",
     [](TPrintOptions& o, TPrintDocument& doc) {
       Margins(o, 15, 15, 595 - 15 - 220, 842 - 15 - 240);
       o.WrapStyle = wsAlignPrev;
       o.LineSpace = 50;
       o.Distribution = dsCont;
       o.PrintFlags = TPrintFlags{PrintPageNumber, PrintFileName};
       doc.Previewing = true;
     }},
    {"right-nowordwrap-nokinsoku",
     [](TPrintOptions& o, TPrintDocument&) {
       Margins(o, 25, 25, 595 - 25 - 180, 842 - 25 - 200);
       o.WrapStyle = wsRight;
       o.WordWrap = false;
       o.Kinsoku = false;
       o.HandlePageBreak = false;
       o.Distribution = dsDouble;
       o.TabWidth = 2;
     }},
};

class GoldenRecordTest : public EngineTest, public ::testing::WithParamInterface<TGoldenCase> {
protected:
  void SetUp() override {
    DoneConverters();
    SetConverterLibraryDir(QString());
    ASSERT_TRUE(IsConverterAvailable(1));
    SetCurrentConverter(1);
  }
  void TearDown() override { DoneConverters(); }

  // The tree: the three sample files, a Japanese name in a folder, and files of
  // kinsoku characters, tabs after double-byte text, long lines, half-width kana and
  // form feeds.
  std::vector<QString> Tree() {
    const std::pair<const char*, const char*> files[] = {
        {"japanese-sjis.txt", "a-sjis.txt"},
        {"japanese-euc.txt", "b-euc.txt"},
        {"japanese-jis.txt", "c-jis.txt"},
        {"golden/kinsoku-sjis.txt", "d-kinsoku.txt"},
        {"golden/tabs-sjis.txt", "資料/表とタブ.txt"},
        {"golden/long-euc.txt", "資料/長い行.txt"},
        {"golden/formfeed-jis.txt", "z-formfeed.txt"},
    };
    std::vector<QString> paths;
    for (const auto& [from, to] : files) {
      const QString path = FDir.filePath(QString::fromUtf8(to));
      QDir().mkpath(QFileInfo(path).absolutePath());
      WriteBytes(path, ReadBytes(FixturePath(QString::fromLatin1(from))));
      paths.push_back(path);
    }
    return paths;
  }

  std::unique_ptr<TPrintDocument> Document() {
    const TGoldenCase& c = GetParam();
    FOptions.SetDefaultFonts();
    FOptions.PrintFlags = TPrintOptions().PrintFlags;
    auto doc = std::make_unique<TPrintDocument>();
    doc->BaseDir = FDir.path() + "/";
    doc->CreatedAt = QDateTime(QDate(2024, 3, 9), QTime(13, 5, 7), Qt::UTC);
    c.Setup(FOptions, *doc);
    doc->SetOptions(FOptions);
    for (const QString& path : Tree())
      doc->AddFile(path);
    return doc;
  }

  static std::string PageRecord(TPrintDocument& doc, int page) {
    TRecordingCanvas canvas;
    doc.DrawPage(page, canvas);
    std::ostringstream record;
    record << "== page " << page << '\n';
    for (const TCanvasOp& op : canvas.Ops)
      record << Describe(op) << '\n';
    return record.str();
  }

  // The whole record of a laid-out document; the pages in drawn are taken as they
  // were drawn, the others are drawn now.
  static std::string Record(TPrintDocument& doc, const std::map<int, std::string>& drawn = {}) {
    std::ostringstream record;
    const int pages = doc.PageCount();
    record << "pages " << pages << " rows/page " << doc.RowsPerPage() << " body " << doc.BodyLeft() << ' '
           << doc.BodyTop() << ' ' << doc.BodyRight() << ' ' << doc.BodyBottom() << " numbers "
           << doc.LineNumberWidth() << '\n';
    for (int i = 0; i < doc.FileCount(); ++i) {
      TPrintFileInfo info;
      doc.GetFileInfo(i, info);
      record << "file " << doc.GetFileName(i).toStdString() << " pages " << info.FirstPage << '-'
             << info.LastPage << " lines " << info.LineCount << '\n';
    }
    for (int page = 1; page <= pages; ++page) {
      const auto early = drawn.find(page);
      record << (early != drawn.end() ? early->second : PageRecord(doc, page));
    }
    return record.str();
  }

  static QString GoldenPath() {
    return FixturePath(QStringLiteral("golden/%1.rec").arg(QString::fromLatin1(GetParam().Name)));
  }

  static void ExpectGolden(const std::string& actual) {
    const QString golden = GoldenPath();
    ASSERT_TRUE(QFile::exists(golden)) << golden.toStdString();
    const std::string expected = ReadBytes(golden);
    if (actual == expected) return;
    // The first line that differs says more than two pages of text.
    std::istringstream a(actual);
    std::istringstream e(expected);
    std::string la;
    std::string le;
    for (int n = 1;; ++n) {
      const bool ga = static_cast<bool>(std::getline(a, la));
      const bool ge = static_cast<bool>(std::getline(e, le));
      if (!ga && !ge) break;
      if (la != le || ga != ge) {
        ADD_FAILURE() << "line " << n << " differs:\n  recorded: " << le << "\n  drawn now: " << la;
        break;
      }
    }
    FAIL() << "the drawing differs from " << golden.toStdString();
  }
};

TEST_P(GoldenRecordTest, PagesDrawExactlyAsRecorded) {
  auto doc = Document();
  const std::string actual = Record(*doc);
  if (qEnvironmentVariableIsSet("TESS_REGENERATE_GOLDEN")) {
    WriteBytes(GoldenPath(), actual);
    GTEST_SKIP() << "written " << GoldenPath().toStdString();
  }
  ExpectGolden(actual);
}

// The preview lays out the first pages, draws them, and lays out the rest a file at
// a time while it waits: every page drawn as soon as it is laid out, between the
// slices, must be the page the whole layout draws.
TEST_P(GoldenRecordTest, PagesDrawnWhileTheLayoutGoesOnDrawAsRecorded) {
  auto doc = Document();
  const TPrintFlags flags = doc->Options().PrintFlags;
  const bool inParts = !flags.Contains(PrintTotalPages) && !flags.Contains(PrintLineNumber);
  std::map<int, std::string> drawn;
  bool done = doc->LayoutFirstPages(1);
  EXPECT_EQ(done, !inParts);
  if (!done) EXPECT_LT(doc->FilesLaidOut(), doc->FileCount());
  for (int slices = 0;; ++slices) {
    ASSERT_GE(doc->PagesLaidOut(), 1);
    for (int page = static_cast<int>(drawn.size()) + 1; page <= doc->PagesLaidOut(); ++page)
      drawn[page] = PageRecord(*doc, page);
    if (done) break;
    ASSERT_LT(slices, doc->FileCount());
    done = doc->ContinueLayout(1);
  }
  ExpectGolden(Record(*doc, drawn));
}

INSTANTIATE_TEST_SUITE_P(OptionSets, GoldenRecordTest, ::testing::ValuesIn(GoldenCases),
                         [](const ::testing::TestParamInfo<TGoldenCase>& info) {
                           std::string name = info.param.Name;
                           for (char& ch : name)
                             if (ch == '-') ch = '_';
                           return name;
                         });

} // namespace
