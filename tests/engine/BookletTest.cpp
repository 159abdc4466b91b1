// Booklet sides and the underlay on the fake device: which page lands in which cell
// of which side, where the underlay stands and that it comes before the page's text,
// against models written from the declared metrics (72 dpi, a character of a 10 pt
// font 5 pixels wide and 10 high; a font of S points S pixels high).

#include "EngineFixture.h"

#include "engine/PrintJob.h"

#include <cmath>
#include <sstream>

namespace {

// The pages of side k of a booklet of n pages: the later page left on a front.
std::vector<int> ModelSide(int n, int k) {
  const int m = (n + 3) / 4 * 4;
  auto real = [&](int p) { return p <= n ? p : 0; };
  return k % 2 == 0 ? std::vector<int>{real(m - k), real(k + 1)} : std::vector<int>{real(k + 1), real(m - k)};
}

bool Near(const QTransform& a, const QTransform& b) {
  const double e = 1e-6;
  return std::abs(a.m11() - b.m11()) < e && std::abs(a.m12() - b.m12()) < e &&
         std::abs(a.m21() - b.m21()) < e && std::abs(a.m22() - b.m22()) < e &&
         std::abs(a.dx() - b.dx()) < 1e-3 && std::abs(a.dy() - b.dy()) < 1e-3;
}

} // namespace

class BookletTest : public EngineTest {
protected:
  // One file of one line a page, "p1".."pN": each page shows which it is.
  std::unique_ptr<TPrintDocument> PagesDoc(int pages) {
    auto doc = std::make_unique<TPrintDocument>();
    doc->BaseDir = FDir.path() + "/";
    doc->SetOptions(FOptions);
    for (int p = 1; p <= pages; ++p)
      doc->AddFile(File(QStringLiteral("p%1").arg(p), "p" + std::to_string(p) + "\n"));
    return doc;
  }
};

TEST_F(BookletTest, EveryPageLandsOnItsSideAndCellInFoldingOrder) {
  struct TCase {
    int Files;
    int PerSheet; // what the options say: a booklet has two pages a side anyway
    int Columns;
    bool Contents;
  };
  std::vector<TCase> cases;
  for (int files : {1, 2, 3, 4, 5, 8, 9})
    for (int perSheet : {1, 4})
      for (int columns : {1, 2})
        for (bool contents : {false, true})
          cases.push_back({files, perSheet, columns, contents});
  for (const TCase& c : cases) {
    std::ostringstream what;
    what << c.Files << " files, " << c.PerSheet << " per sheet, " << c.Columns << " columns"
         << (c.Contents ? ", contents" : "");
    SCOPED_TRACE(what.str());
    FOptions.Booklet = true;
    FOptions.PagesPerSheet = c.PerSheet;
    FOptions.Columns = c.Columns;
    FOptions.PrintContents = c.Contents;
    FOptions.Distribution = dsPage;
    SetBody(200, 10); // two columns hold a contents row
    auto doc = PagesDoc(c.Files);
    const int pages = c.Files + (c.Contents ? 1 : 0);
    ASSERT_EQ(doc->PageCount(), pages);
    EXPECT_EQ(doc->PagesPerSheet(), 2);
    ASSERT_TRUE(PrintPages(*doc, *FPrinter, QStringLiteral("t")));
    EXPECT_TRUE(FPrinter->SheetTurned);
    const int sides = (pages + 3) / 4 * 2;
    ASSERT_EQ(static_cast<int>(FPrinter->Pages.size()), sides);
    EXPECT_EQ(doc->SheetCount(), sides);
    const QPoint offset = doc->SheetOffset();
    int textsDrawn = 0;
    for (int k = 0; k < sides; ++k) {
      SCOPED_TRACE(k);
      const std::vector<int> expected = ModelSide(pages, k);
      const auto& ops = FPrinter->Pages[static_cast<std::size_t>(k)];
      for (const TCanvasOp& op : ops)
        textsDrawn += op.Kind == TCanvasOp::opText;
      for (int cell = 0; cell < 2; ++cell) {
        const int page = expected[static_cast<std::size_t>(cell)];
        const QTransform placement = doc->PagePlacement(cell, offset);
        std::vector<QString> texts;
        for (const TCanvasOp& op : ops)
          if (op.Kind == TCanvasOp::opText && Near(op.Transform, placement)) texts.push_back(op.Text);
        if (page == 0) {
          EXPECT_TRUE(texts.empty()) << "a blank page draws nothing";
        } else if (c.Contents && page == 1) {
          EXPECT_EQ(static_cast<int>(texts.size()), 2 * c.Files); // a name and a number a file
        } else {
          const int file = page - (c.Contents ? 1 : 0);
          EXPECT_EQ(texts, (std::vector<QString>{QStringLiteral("p%1").arg(file)}));
        }
        // The preview's picture of the page's side is the printed side.
        if (page > 0) {
          EXPECT_EQ(doc->SheetOfPage(page), k + 1);
          TRecordingCanvas preview;
          doc->DrawSheetOfPage(page, preview);
          ASSERT_EQ(preview.Ops.size(), ops.size());
          for (std::size_t i = 0; i < ops.size(); ++i) {
            EXPECT_EQ(preview.Ops[i].Kind, ops[i].Kind);
            EXPECT_EQ(preview.Ops[i].X1, ops[i].X1);
            EXPECT_EQ(preview.Ops[i].Y1, ops[i].Y1);
            EXPECT_EQ(preview.Ops[i].Text, ops[i].Text);
            EXPECT_TRUE(Near(preview.Ops[i].Transform, ops[i].Transform));
          }
        }
      }
    }
    // Rows counted: a line a file, and two texts a contents row.
    EXPECT_EQ(textsDrawn, c.Files * (c.Contents ? 3 : 1));
    if (HasFailure()) return;
  }
}

TEST_F(BookletTest, TheUnderlayStandsAcrossTheBodyBehindEverythingElse) {
  struct TCase {
    int Width;
    int Rows;
    const char* Text;
    int PerSheet;
    bool Contents;
  };
  const TCase cases[] = {
      {100, 10, "ABCD", 1, false}, // a third of the body's height decides
      {400, 10, "ABCD", 1, false},
      {100, 60, "ABCD", 1, false}, // the diagonal decides
      {100, 60, "\xE7\xA4\xBE\xE5\xA4\x96\xE7\xA7\x98", 2, false},
      {100, 10, "ABCD", 4, true},
  };
  for (const TCase& c : cases) {
    const QString text = QString::fromUtf8(c.Text);
    SCOPED_TRACE(text.toStdString() + " " + std::to_string(c.Width) + "x" + std::to_string(c.Rows));
    FOptions.Underlay = text;
    FOptions.PagesPerSheet = c.PerSheet;
    FOptions.PrintContents = c.Contents;
    SetBody(c.Width, c.Rows);
    auto doc = Doc({Lines("a", 3), Lines("b", 2)});
    ASSERT_TRUE(PrintPages(*doc, *FPrinter, QStringLiteral("t")));
    // The model: 72 points shrunk to fit 0.8 of the diagonal and a third of the
    // height; double-byte characters a whole size wide, single ones half of it.
    int units = 0; // half widths
    for (const QChar ch : text)
      units += ch.unicode() < 0x80 ? 1 : 2;
    const double w = c.Width;
    const double h = c.Rows * 10;
    const double diagonal = std::hypot(w, h);
    const double fit = std::min(0.8 * diagonal / (units * 36), h / 3 / 72);
    const int size = fit < 1 ? static_cast<int>(72 * fit) : 72;
    const int textWidth = units * (size / 2);
    QTransform underlay;
    underlay.translate(w / 2, h / 2);
    underlay.rotate(-std::atan2(h, w) * 180 / M_PI);
    int pagesSeen = 0;
    for (const auto& sheet : FPrinter->Pages) {
      for (std::size_t i = 0; i < sheet.size(); ++i) {
        const TCanvasOp& op = sheet[i];
        if (op.Text != text) continue;
        ++pagesSeen;
        SCOPED_TRACE(pagesSeen);
        EXPECT_EQ(op.X1, -textWidth / 2);
        EXPECT_EQ(op.Y1, -size / 2);
        EXPECT_EQ(op.FontHeight, size);
        EXPECT_EQ(op.Font.Color, QColor(0xC8, 0xC8, 0xC8));
        // Before anything else of its page: the next op is the page's, drawn under
        // the page's placement alone.
        ASSERT_LT(i + 1, sheet.size());
        const QTransform page = sheet[i + 1].Transform;
        EXPECT_TRUE(Near(op.Transform, underlay * page));
        if (i > 0) EXPECT_FALSE(Near(sheet[i - 1].Transform, page)) << "drawn after something of its page";
      }
    }
    EXPECT_EQ(pagesSeen, doc->PageCount());
    if (HasFailure()) return;
  }
}

TEST_F(BookletTest, AHandWrittenUnderlayStaysOneShortLineWithinTheBody) {
  struct TCase {
    const char* Name;
    QString Text;
    int Size; // of the underlay's font; 0: none of its own
    QString Drawn;
  };
  const QString longText(100000, u'x');
  const TCase cases[] = {
      {"line breaks", QStringLiteral("DRAFT\nsecond line"), 72, QStringLiteral("DRAFT")},
      {"a form feed first", QStringLiteral("\fDRAFT"), 72, QString()},
      {"blanks", QStringLiteral("   "), 72, QString()},
      {"megabytes", longText, 72, longText.left(200)},
      {"a cell height", QStringLiteral("AB"), -20, QStringLiteral("AB")},
      {"far beyond paper", QStringLiteral("AB"), 2000000000, QStringLiteral("AB")},
      {"no font of its own", QStringLiteral("AB"), 0, QStringLiteral("AB")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FOptions.Underlay = c.Text;
    if (c.Size == 0) {
      FOptions.SetFont(UnderlayFont, nullptr);
    } else {
      TFont font = *FOptions.GetFont(BodyFont);
      font.Size = c.Size;
      FOptions.SetFont(UnderlayFont, &font);
    }
    SetBody(100, 10);
    auto doc = Doc({Lines("a", 2)});
    ASSERT_TRUE(PrintPages(*doc, *FPrinter, QStringLiteral("t")));
    ASSERT_EQ(FPrinter->Pages.size(), 1u);
    std::vector<TCanvasOp> underlays;
    for (const TCanvasOp& op : FPrinter->Pages[0])
      if (op.Kind == TCanvasOp::opText && op.Font.Color == QColor(0xC8, 0xC8, 0xC8)) underlays.push_back(op);
    if (c.Drawn.isEmpty()) {
      EXPECT_TRUE(underlays.empty());
      continue;
    }
    ASSERT_EQ(underlays.size(), 1u);
    EXPECT_EQ(underlays[0].Text, c.Drawn);
    // Within a third of the body's 100 pixels, and no wider than 0.8 of its diagonal
    // (a single byte is half the height wide), unless it is at the least size.
    EXPECT_GE(underlays[0].FontHeight, 1);
    EXPECT_LE(underlays[0].FontHeight, 100 / 3);
    const qsizetype width = underlays[0].FontHeight / 2 * c.Drawn.size();
    EXPECT_TRUE(width <= 0.8 * std::hypot(100, 100) || underlays[0].FontHeight == 1) << width;
  }
}
