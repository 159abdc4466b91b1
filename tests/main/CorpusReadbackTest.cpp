// Real text nobody here wrote: the translated messages and copyright files of this
// machine (tests/fixtures/make-corpora.sh) are printed by the program itself in
// its batch mode with default settings, and read back from the PDF with pdftotext.
// Nearly every line must come back as itself, white space aside; right-to-left
// text, which pdftotext gives in an order of its own, by the characters of each
// line. A corpus whose files or fonts the machine lacks is skipped.

#include "TestUtil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>

namespace {

struct TCorpus {
  const char* Name;   // the corpus file's name without ".txt"
  const char* FcLang; // the language fontconfig knows it by; null: any
  bool ByCharacters;  // compared by the characters of each line, in any order
  const char* Face = nullptr; // the face to print with when the default lacks the language and this is installed
};

const TCorpus Corpora[] = {
    {"ja", "ja", false},
    {"de", "de", false},
    {"fr", "fr", false},
    {"ru", "ru", false},
    {"zh_CN", "zh-cn", false, "Noto Sans CJK SC"},
    {"ko", "ko", false, "Noto Sans CJK KR"},
    {"hi", "hi", false},
    {"ar", "ar", true},
    {"copyright", nullptr, false},
};

void PrintTo(const TCorpus& corpus, std::ostream* os) { *os << corpus.Name; }

// The share of lines that must come back.
constexpr double Threshold = 99.5;

// White space and invisible format characters (joiners, direction marks) left out:
// a PDF holds no glyph for them. Hyphens too: pdftotext joins a word hyphenated at
// a row's end and drops its hyphen.
QString Visible(QStringView line) {
  QString out;
  out.reserve(line.size());
  for (const QChar c : line) {
    if (c.isSpace() || c == u'-') continue;
    const QChar::Category cat = c.category();
    if (cat == QChar::Other_Format || cat == QChar::Other_Control) continue;
    out += c;
  }
  return out;
}

QList<uint> SortedCodePoints(QStringView text) {
  QList<uint> points = text.toUcs4();
  std::sort(points.begin(), points.end());
  return points;
}

// The rows of the read-back text, without the pages' headers and footers: rows at
// the same place near a page's top or bottom that read alike (digits aside) on most
// pages.
std::vector<QString> BodyRows(const QString& text) {
  constexpr int EdgeRows = 2;
  std::vector<std::vector<QString>> pages;
  for (const QString& page : text.split(u'\f')) {
    std::vector<QString> rows;
    for (const QString& line : page.split(u'\n')) {
      QString visible = Visible(line);
      if (!visible.isEmpty()) rows.push_back(std::move(visible));
    }
    if (!rows.empty()) pages.push_back(std::move(rows));
  }
  const auto withoutDigits = [](QString row) { return row.remove(QRegularExpression(QStringLiteral("\\d"))); };
  // The place of an edge row: from the top (0, 1, ...) or the bottom (-1, -2, ...).
  std::map<std::pair<int, QString>, int> seen;
  const auto places = [&](const std::vector<QString>& rows, auto&& each) {
    const int n = static_cast<int>(rows.size());
    for (int i = 0; i < std::min(EdgeRows, n); ++i) each(i, i);
    for (int i = std::max(EdgeRows, n - EdgeRows); i < n; ++i) each(i, i - n);
  };
  for (const auto& rows : pages)
    places(rows, [&](int i, int place) { ++seen[{place, withoutDigits(rows[static_cast<std::size_t>(i)])}]; });
  const int most = std::max(2, static_cast<int>(pages.size()) / 2);
  std::vector<QString> body;
  for (const auto& rows : pages) {
    std::vector<bool> furniture(rows.size(), false);
    places(rows, [&](int i, int place) {
      furniture[static_cast<std::size_t>(i)] = seen[{place, withoutDigits(rows[static_cast<std::size_t>(i)])}] >= most;
    });
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (!furniture[i]) body.push_back(rows[i]);
  }
  return body;
}

// Finds each line in the body, in order; a line that is not found leaves the
// position where it was. Exactly: the line after the last one found (a long line
// wraps over rows), no further on than the lines missed since then take. By
// characters: the line's characters are those of some rows in a row, starting near
// the last line found.
class TMatcher {
public:
  TMatcher(std::vector<QString> rows, bool byCharacters) : FRows(std::move(rows)), FByCharacters(byCharacters) {
    for (const QString& row : FRows) FText += row;
    for (const QString& row : FRows) FSortedRows.push_back(SortedCodePoints(row));
  }

  bool Find(const QString& line) {
    if (!FByCharacters) {
      const qsizetype at = FText.indexOf(line, FPos);
      // A line that comes again (the same text, or part of a longer line) further on
      // is not this one.
      if (at < 0 || at - FPos > 2 * FMissed + Slack) {
        FMissed += line.size();
        return false;
      }
      FPos = at + line.size();
      FMissed = 0;
      return true;
    }
    const QList<uint> want = SortedCodePoints(line);
    const std::size_t end = std::min(FRows.size(), FRow + Window);
    for (std::size_t start = FRow; start < end; ++start) {
      QList<uint> have;
      for (std::size_t i = start; i < FRows.size(); ++i) {
        const QList<uint>& row = FSortedRows[i];
        if (!std::includes(want.begin(), want.end(), row.begin(), row.end())) break;
        QList<uint> merged;
        std::merge(have.begin(), have.end(), row.begin(), row.end(), std::back_inserter(merged));
        if (!std::includes(want.begin(), want.end(), merged.begin(), merged.end())) break;
        have = std::move(merged);
        if (have == want) {
          FRow = i + 1;
          return true;
        }
      }
    }
    return false;
  }

private:
  static constexpr std::size_t Window = 400;
  static constexpr qsizetype Slack = 200;
  std::vector<QString> FRows;
  std::vector<QList<uint>> FSortedRows;
  bool FByCharacters;
  QString FText;
  qsizetype FPos = 0;
  qsizetype FMissed = 0; // the length of the lines missed since the last one found
  std::size_t FRow = 0;
};

QStringList FamiliesFor(const char* lang) {
  const QString list = RunTool(QStringLiteral("fc-list"), {QStringLiteral("-f"), QStringLiteral("%{family[0]}\\n"),
                                                          QStringLiteral(":lang=") + QLatin1String(lang)});
  QStringList families = list.split(u'\n', Qt::SkipEmptyParts);
  families.removeDuplicates();
  families.sort();
  return families;
}

class CorpusReadbackTest : public testing::TestWithParam<TCorpus> {};

// Every line of real text in any script comes back from the PDF as itself.
TEST_P(CorpusReadbackTest, EveryLineComesBack) {
  const TCorpus& corpus = GetParam();
  const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/Tessaline");
  if (!QFileInfo(program).isExecutable()) GTEST_SKIP() << "the program is not built";
  if (!HavePdfTools()) GTEST_SKIP() << "no pdftotext";
  if (QStandardPaths::findExecutable(QStringLiteral("msgunfmt")).isEmpty()) GTEST_SKIP() << "no msgunfmt";

  // The default face where it has the language, else a face that has it.
  std::string settings;
  if (corpus.FcLang) {
    const QStringList families = FamiliesFor(corpus.FcLang);
    if (families.isEmpty()) GTEST_SKIP() << "no font for " << corpus.FcLang;
    if (!families.contains(QStringLiteral("IPAGothic"))) {
      QString family = RunTool(QStringLiteral("fc-match"),
                               {QStringLiteral("-f"), QStringLiteral("%{family[0]}"),
                                QStringLiteral(":lang=") + QLatin1String(corpus.FcLang)});
      if (corpus.Face && families.contains(QLatin1String(corpus.Face))) family = QLatin1String(corpus.Face);
      if (!families.contains(family)) family = families.first();
      settings = "[Format.BodyFont]\nTypeFace=" + family.toStdString() + "\nSize=10\nCharset=1\n";
    }
  }

  QTemporaryDir corpora;
  QProcess make;
  make.start(QStringLiteral("bash"), {QStringLiteral(TESS_FIXTURES "/make-corpora.sh"), corpora.path(),
                                      QStringLiteral("3000"), QLatin1String(corpus.Name)});
  ASSERT_TRUE(make.waitForFinished(600000));
  ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
  const QString file = corpora.filePath(QLatin1String(corpus.Name) + QStringLiteral(".txt"));
  if (!QFileInfo::exists(file)) GTEST_SKIP() << "this machine has no text for " << corpus.Name;

  QTemporaryDir config;
  QTemporaryDir runtime; // private, so that Qt has nothing to warn about
  QDir().mkpath(config.filePath(QStringLiteral("Tessaline")));
  WriteBytes(config.filePath(QStringLiteral("Tessaline/Tessaline.ini")), settings);
  const QProcessEnvironment env = HeadlessEnvironment(config.path(), runtime.path());
  const QString pdf = config.filePath(QStringLiteral("out.pdf"));
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(program, {QStringLiteral("--print-to=") + pdf, file});
  ASSERT_TRUE(p.waitForFinished(600000));
  ASSERT_EQ(p.exitStatus(), QProcess::NormalExit);
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

  QFile source(file);
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  // With the layout kept: rows of text spaced into columns stay rows.
  TMatcher matcher(BodyRows(PdfText(pdf, true)), corpus.ByCharacters);
  int lines = 0;
  int found = 0;
  QStringList missed;
  for (const QString& line : QString::fromUtf8(source.readAll()).split(u'\n')) {
    const QString visible = Visible(line);
    if (visible.isEmpty()) continue;
    ++lines;
    if (matcher.Find(visible))
      ++found;
    else if (missed.size() < 10)
      missed << line;
  }
  ASSERT_GT(lines, 0);
  const double percent = 100.0 * found / lines;
  RecordProperty("ReadBackPercent", QString::number(percent, 'f', 2).toStdString());
  std::printf("corpus %s: %d of %d lines read back (%.2f %%)\n", corpus.Name, found, lines, percent);
  EXPECT_GE(percent, Threshold) << "lines not read back, the first of them:\n"
                                << missed.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Machine, CorpusReadbackTest, testing::ValuesIn(Corpora),
                         [](const testing::TestParamInfo<TCorpus>& info) { return std::string(info.param.Name); });

} // namespace
