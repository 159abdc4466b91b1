#include "platform/FileSearch.h"
#include "platform/Masks.h"
#include "TestUtil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

TEST(Masks, MatchesLikeTheDesktopFilters) {
  const struct {
    const char* name;
    const char* mask;
    bool match;
  } cases[] = {
      {"a.txt", "*.txt", true},
      {"A.TXT", "*.txt", true}, // letters without regard to case
      {"a.txt", "*.TXT", true},
      {"a.txt.bak", "*.txt", false}, // the whole name must match
      {"Makefile", "*.*", true},     // "*.*" also takes names without a dot
      {"Makefile", "*", true},
      {"Makefile", "*.", false},
      {"a.c", "?.c", true},
      {"ab.c", "?.c", false},
      {"日本語.txt", "???.txt", true}, // "?" is one character, not one byte
      {"\U0001F600.txt", "?.txt", true},
      {"ＡＢＣ.txt", "ａｂｃ.*", true},
      {"x.h", "*.c; *.h; *.cpp", true}, // several masks in one text
      {"x.cpp", "*.c;*.h;*.cpp", true},
      {"x.pas", "*.c; *.h", false},
      {"read.me", "*e*.*e", true},
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*c", false},
      {"", "*.c", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MatchesMask(QString::fromUtf8(c.name), QString::fromUtf8(c.mask)), c.match)
        << c.name << " / " << c.mask;
}

TEST(FileSearch, ReturnsVisibleFilesAndDirectoriesInNameOrder) {
  QTemporaryDir tmp;
  const QString d = tmp.path();
  for (const char* n : {"b.txt", "A.txt", "c.log", ".hidden.txt", "日本語.txt"})
    WriteBytes(d + "/" + QString::fromUtf8(n), "x");
  QDir(d).mkdir("sub");
  QDir(d).mkdir(".git");
  ::mkfifo(QFile::encodeName(d + "/fifo.txt").constData(), 0600);
  QFile::link(d + "/nowhere", d + "/dangling.txt");
  QFile::link(d + "/b.txt", d + "/link.txt");

  const auto list = [&](const QString& mask, int attr) {
    QStringList names;
    TFileSearch search;
    TSearchRec rec;
    if (search.FindFirst(d + "/" + mask, attr, rec)) {
      do
        names << rec.Name + ((rec.Attr & faDirectory) ? "/" : "");
      while (search.FindNext(rec));
    }
    return names;
  };
  // Hidden entries, the FIFO and the dangling link are never returned; a link to a
  // file is the file.
  EXPECT_EQ(list("*.*", 0), QStringList({"A.txt", "b.txt", "c.log", "link.txt", "日本語.txt"}));
  EXPECT_EQ(list("*.*", faDirectory),
            QStringList({"A.txt", "b.txt", "c.log", "link.txt", "sub/", "日本語.txt"}));
  EXPECT_EQ(list("*.TXT", 0), QStringList({"A.txt", "b.txt", "link.txt", "日本語.txt"}));
  EXPECT_TRUE(list("*.none", 0).isEmpty());

  TFileSearch search;
  TSearchRec rec;
  EXPECT_FALSE(search.FindFirst(d + "/missing/*.*", 0, rec));
  ASSERT_TRUE(search.FindFirst(d + "/b.txt", 0, rec)); // a plain name finds that entry
  EXPECT_EQ(rec.Name, "b.txt");
  EXPECT_EQ(rec.Size, 1);
  EXPECT_FALSE(search.FindNext(rec));
  EXPECT_FALSE(search.FindFirst(d + "/sub", 0, rec));         // a directory is no file
  EXPECT_FALSE(search.FindFirst(d + "/.hidden.txt", 0, rec)); // nor is a hidden one
  EXPECT_FALSE(search.FindFirst(d + "/fifo.txt", 0, rec));    // nor a FIFO
}

TEST(FileSearch, ReportsLargeSizesAndTimes) {
  QTemporaryDir tmp;
  const QString path = tmp.path() + "/big.bin";
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(Q_INT64_C(5) << 30)); // sparse, 5 GiB
  }
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime(QDate(1975, 6, 1), QTime(12, 0)), QFileDevice::FileModificationTime));
  }
  TSearchRec rec;
  ASSERT_TRUE(FindEntry(path, 0, rec));
  EXPECT_EQ(rec.Size, Q_INT64_C(5) << 30);
  EXPECT_EQ(rec.Time, QDateTime(QDate(1975, 6, 1), QTime(12, 0)).toSecsSinceEpoch());
}
