#include "TestUtil.h"
#include "main/FileUtil.h"
#include "platform/FileName.h"
#include "platform/SysUtils.h"

#include <QLocale>

#include <gtest/gtest.h>

TEST(FileUtil, SplitMasksTrimsAndDropsEmptyParts) {
  const struct {
    const char* text;
    QStringList masks;
  } cases[] = {
      {"*.txt;;  ; *.log ", {"*.txt", "*.log"}}, // the odd filter of the user guide
      {"*.c; *.cpp; *.h", {"*.c", "*.cpp", "*.h"}},
      {"\t*.c\x01;", {"*.c"}}, // control characters count as blanks
      {" ; ;", {}},
      {"", {}},
      {"*.*", {"*.*"}},
  };
  for (const auto& c : cases) {
    QStringList list{"old"};
    SplitMasks(QString::fromUtf8(c.text), list);
    EXPECT_EQ(list, c.masks) << c.text;
  }
}

TEST(FileUtil, MatchMasksTriesEveryMaskOfEveryEntry) {
  EXPECT_FALSE(MatchMasks("a.txt", {})); // no mask, no file
  EXPECT_TRUE(MatchMasks("a.TXT", {"*.c", "*.txt"}));
  // An exclusion entry as stored may hold several masks.
  EXPECT_TRUE(MatchMasks("x.h", {"*.bak", "*.c; *.h"}));
  EXPECT_FALSE(MatchMasks("x.cpp", {"*.bak", "*.c; *.h"}));
  EXPECT_TRUE(MatchMasks("Makefile", {"*.*"}));
}

TEST(FileUtil, FormatFileSizeInKilobytes) {
  const struct {
    qint64 size;
    const char* text;
  } cases[] = {
      {0, "0 KB"},
      {1, "1 KB"},
      {1024, "1 KB"},
      {2047, "1 KB"},
      {2048, "2 KB"},
      {1500 * 1024, "1,500 KB"},
      {Q_INT64_C(5) << 30, "5,242,880 KB"}, // sizes beyond 2 GiB are kept whole
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatFileSize(c.size), QString::fromUtf8(c.text)) << c.size;
}

TEST(FileUtil, FormatFileTimeInTheLocalesShortFormats) {
  const QDateTime t(QDate(2024, 3, 5), QTime(9, 7, 31));
  EXPECT_EQ(FormatFileTime(t.toSecsSinceEpoch()), "2024/03/05 9:07");
}

TEST(FileUtil, TypeNamesComeFromTheMimeDatabaseOrTheExtension) {
  QString type;
  int icon = -2;
  GetFileTypeInfo("/x/readme.txt", type, icon);
  EXPECT_FALSE(type.isEmpty());
  EXPECT_NE(type, ".TXT");
  EXPECT_GE(icon, 0);
  EXPECT_EQ(SystemImageList::IconName(icon), "text-plain");

  GetFileTypeInfo("/x/data.zq9", type, icon); // unknown: the upper-case extension
  EXPECT_EQ(type, ".ZQ9");
  EXPECT_EQ(icon, -1);
  GetFileTypeInfo("/x/noextension", type, icon); // unknown and no extension: empty
  EXPECT_EQ(type, "");
  EXPECT_EQ(icon, -1);
}

TEST(FileUtil, RowsFromASearchKeepTheirLocationRelativeToTheBase) {
  TSearchRec entry;
  entry.Name = "a.txt";
  entry.Size = 3000;
  entry.Time = QDateTime(QDate(2024, 1, 2), QTime(3, 4)).toSecsSinceEpoch();
  const struct {
    const char* dir;
    const char* base;
    const char* location;
    bool absolute;
  } cases[] = {
      {"/b", "/b/", "", false},
      {"/b/", "/b/", "", false},
      {"/b/sub", "/b/", "sub", false},
      {"/b/sub/deep", "/b/", "sub/deep", false},
      {"/else/where", "", "/else/where", true},
  };
  for (const auto& c : cases) {
    TListItem row;
    SetListItemFromSearch(row, entry, c.dir, c.base);
    EXPECT_EQ(row.SubItems[3], c.location) << c.dir;
    EXPECT_EQ(row.Data.IsAbsolute, c.absolute);
    EXPECT_EQ(row.Caption, "a.txt");
    EXPECT_EQ(row.SubItems[0], "2 KB");
    EXPECT_EQ(row.SubItems[2], "2024/01/02 3:04");
    EXPECT_EQ(GetListItemText(row, lcType), "平文テキストドキュメント"); // looked up on first use
    EXPECT_GE(GetListItemImageIndex(row), 0);
    EXPECT_EQ(GetListItemPath(row, "/b/"),
              JoinPath(c.absolute ? c.location : QString("/b/") + c.location, "a.txt"));
  }
}

TEST(FileUtil, RowFromAPathNeedsAnOrdinaryVisibleFile) {
  TFileTree tree;
  tree.File("日本語.txt", 10);
  tree.File(".hidden");
  tree.Dir("dir");
  TListItem row;
  SetListItemFromFile(row, tree.Abs("日本語.txt"));
  EXPECT_TRUE(row.Data.IsAbsolute);
  EXPECT_EQ(row.SubItems[3], tree.Path());
  EXPECT_EQ(GetListItemPath(row, "/unused/"), tree.Abs("日本語.txt"));
  EXPECT_EQ(row.Data.FileSize, 10);

  // A NUL would cut the path short, at a file that exists.
  const QString cut = tree.Abs("日本語.txt") + QChar(0) + ".jpg";
  for (const QString& bad : {tree.Abs("missing.txt"), tree.Abs(".hidden"), tree.Abs("dir"), cut}) {
    try {
      SetListItemFromFile(row, bad);
      ADD_FAILURE() << bad.toStdString();
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), bad + ": ファイルが存在しません");
    }
  }
}

// A dropped URL names a local file only with no host or "localhost", and without a
// NUL in its path; the name's bytes are kept, UTF-8 or not.
TEST(FileUtil, DroppedUrlsNameLocalFilesOnly) {
  const struct {
    const char* url;
    std::optional<QString> path;
  } cases[] = {
      {"file:///tmp/a.txt", "/tmp/a.txt"},
      {"file://localhost/tmp/a.txt", "/tmp/a.txt"},
      {"file://LOCALHOST/tmp/a.txt", "/tmp/a.txt"},
      {"file:///tmp/%E6%97%A5%20x.txt", "/tmp/日 x.txt"},
      {"file:///tmp/%FFname.txt", DecodeFileName("/tmp/\xFFname.txt")},
      {"file:///tmp/x.txt%00.jpg", std::nullopt},
      {"file:///tmp/%00", std::nullopt},
      {"file://evil.example/tmp/a.txt", std::nullopt},
      {"file://127.0.0.1/tmp/a.txt", std::nullopt},
      {"file:", std::nullopt},
      {"https://example.com/a.txt", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LocalPathOfUrl(QUrl::fromEncoded(c.url)), c.path) << c.url;
  EXPECT_EQ(ShownUrl(QUrl::fromEncoded("file:///tmp/x.txt%00.jpg")), "file:///tmp/x.txt%00.jpg");
  EXPECT_EQ(ShownUrl(QUrl::fromEncoded("file://evil.example/a%20b.txt")), "file://evil.example/a b.txt");
}

TEST(FileUtil, ALongPathLosesItsMiddleInMessages) {
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // one surrogate pair
  struct Case {
    QString path;
    int max;
    QString expected;
  } cases[] = {
      {"/short/a.txt", 240, "/short/a.txt"},
      {QString(240, u'x'), 240, QString(240, u'x')},
      {"/abcdefghij/k.txt", 10, "/ab…/k.txt"},
      // A cut that falls inside a surrogate pair moves out of it.
      {"0123456789" + emoji + "abcde", 10, "012…abcde"},
      {"ab" + emoji + "cdefghij" + emoji + "k", 10, "ab…hij" + emoji + "k"},
  };
  for (const Case& c : cases) {
    const QString shown = ElidePathMiddle(c.path, c.max);
    EXPECT_EQ(shown, c.expected) << c.path.toStdString();
    EXPECT_LE(shown.size(), c.max) << c.path.toStdString();
  }

  // A dropped path of 6,000 characters makes a message of a few lines.
  QString path;
  while (path.size() < 6000)
    path += QStringLiteral("/ディレクトリ");
  path += QStringLiteral("/名前.txt");
  try {
    TListItem row;
    SetListItemFromFile(row, path);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), ElidePathMiddle(path) + ": ファイルが存在しません");
    EXPECT_LT(e.Message().size(), 260);
    EXPECT_TRUE(e.Message().startsWith("/ディレクトリ/"));
    EXPECT_TRUE(e.Message().contains("/名前.txt: "));
  }
}

TEST(FileUtil, FindListItemComparesWholePaths) {
  TListItems list(4);
  const auto fill = [](TListItem& row, const char* name, const char* location, bool absolute) {
    row.Caption = name;
    row.SubItems[3] = location;
    row.Data.IsAbsolute = absolute;
  };
  fill(list[0], "a.txt", "", false);
  fill(list[1], "a.txt", "sub", false);
  fill(list[2], "b.txt", "/other", true);
  fill(list[3], "B.txt", "", false);
  EXPECT_EQ(FindListItem(list, "/base/a.txt", "/base/"), 0);
  EXPECT_EQ(FindListItem(list, "/base/sub/a.txt", "/base/"), 1); // past a row of the same name
  EXPECT_EQ(FindListItem(list, "/base/sub//a.txt", "/base/"), 1);
  EXPECT_EQ(FindListItem(list, "/other/b.txt", "/base/"), 2);
  EXPECT_EQ(FindListItem(list, "/base/B.txt", "/base/"), 3);
  EXPECT_EQ(FindListItem(list, "/base/deep/a.txt", "/base/"), -1); // name matches, directory not
  // File names here tell letter case apart: A.txt is another file than a.txt.
  EXPECT_EQ(FindListItem(list, "/base/A.txt", "/base/"), -1);
  EXPECT_EQ(FindListItem(list, "/base/b.txt", "/base/"), -1);
}

TEST(FileUtil, LocationKeysPutSubdirectoriesRightAfterTheirParent) {
  EXPECT_EQ(MakeLocationKey("sub/deep"), QString("sub") + QChar(1) + "deep");
  const QStringList ordered{"", "sub", "sub/deep", "sub/deep/er", "sub1", "suba", "Subb"};
  for (int i = 0; i < ordered.size(); ++i) {
    for (int j = 0; j < ordered.size(); ++j) {
      TListItem a, b;
      a.SubItems[3] = ordered[i];
      b.SubItems[3] = ordered[j];
      const int r = CompareListItems(a, b, lcLocation);
      EXPECT_EQ(r < 0, i < j) << ordered[i].toStdString() << " vs " << ordered[j].toStdString();
      EXPECT_EQ(r == 0, i == j);
    }
  }
}

TEST(FileUtil, ComparisonsByColumn) {
  TListItem a, b;
  a.Caption = "apple.txt";
  b.Caption = "Banana.txt";
  a.Data.FileSize = 10;
  b.Data.FileSize = 9;
  a.SubItems[1] = "b type";
  b.SubItems[1] = "A TYPE";
  a.Data.FileTime = 100;
  b.Data.FileTime = 100;
  EXPECT_LT(CompareListItems(a, b, lcName), 0); // letter case aside
  EXPECT_GT(CompareListItems(a, b, lcSize), 0);
  EXPECT_GT(CompareListItems(a, b, lcType), 0);
  EXPECT_EQ(CompareListItems(a, b, lcDate), 0);
  b.Caption = "APPLE.TXT";
  EXPECT_EQ(CompareListItems(a, b, lcName), 0);
  // Only the ASCII letters of type names are folded.
  a.SubItems[1] = "ｂ";
  b.SubItems[1] = "Ｂ";
  EXPECT_NE(CompareListItems(a, b, lcType), 0);
}

TEST(FileUtil, SortFlagsAndTheComparisonCallback) {
  EXPECT_EQ(MakeSortFlags({3, true, true}, true), 3u | sfDescending | sfGrouped | sfNameTieBreak);
  EXPECT_EQ(MakeSortFlags({1, false, false}, false), 1u);
  EXPECT_EQ(MakeSortFlags({9, false, false}, false), 0u); // a stray column sorts by name

  TListItem a, b;
  a.Caption = "b";
  b.Caption = "a";
  a.SubItems[3] = "";
  b.SubItems[3] = "sub";
  a.Data.FileSize = b.Data.FileSize = 5;
  // Grouped: location first, ascending even when the key descends.
  EXPECT_LT(ListItemSortProc(a, b, 1u | sfGrouped | sfDescending), 0);
  // Equal keys: by name only with the tie-break, and then ascending.
  EXPECT_EQ(ListItemSortProc(a, b, 1u), 0);
  EXPECT_GT(ListItemSortProc(a, b, 1u | sfNameTieBreak | sfDescending), 0);
  // Sorting by location is not grouped a second time.
  EXPECT_LT(ListItemSortProc(a, b, 4u | sfGrouped), 0);
  EXPECT_GT(ListItemSortProc(a, b, 4u | sfGrouped | sfDescending), 0);
}
