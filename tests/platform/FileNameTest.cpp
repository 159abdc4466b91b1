#include "platform/FileName.h"
#include "platform/FileSearch.h"

#include "TestUtil.h"

#include <QDir>

#include <gtest/gtest.h>

#include <string>

namespace {

struct TNameCase {
  const char* bytes;
  const char* shown; // UTF-8
};

// Names as the file system may hold them, and how they are shown.
const TNameCase kNames[] = {
    {"plain.txt", "plain.txt"},
    {"日本語.txt", "日本語.txt"},
    {"emoji\xF0\x9F\x98\x80.txt", "emoji\xF0\x9F\x98\x80.txt"}, // four bytes, a surrogate pair in Qt
    {"bad\xFF\xFE.txt", "bad\\xff\\xfe.txt"},
    {"lat1\xE9.txt", "lat1\\xe9.txt"},
    {"sjis\x82\xA0.txt", "sjis\\x82\\xa0.txt"},
    {"over\xC0\xAF.txt", "over\\xc0\\xaf.txt"},              // an overlong "/"
    {"surr\xED\xA0\x80.txt", "surr\\xed\\xa0\\x80.txt"},     // an encoded surrogate
    {"big\xF4\x90\x80\x80", "big\\xf4\\x90\\x80\\x80"},      // above U+10FFFF
    {"cut\xE3\x81", "cut\\xe3\\x81"},                        // a character cut short
    {"\xE3\x81\xE3\x81\x82", "\\xe3\\x81あ"},                // then a whole one
    {"mix\xF0\x9F\x98\x80\xFF", "mix\xF0\x9F\x98\x80\\xff"}, // a pair, then an escaped byte
    {"back\\xff", "back\\xff"},                              // looks escaped, is not
};

} // namespace

TEST(FileNameTest, BytesRoundTripAndShowReadably) {
  for (const TNameCase& c : kNames) {
    const QByteArray bytes(c.bytes);
    const QString name = DecodeFileName(bytes);
    EXPECT_EQ(EncodeFileName(name), bytes) << c.bytes;
    EXPECT_EQ(DisplayFileName(name), QString::fromUtf8(c.shown)) << c.bytes;
    const bool valid = QString::fromUtf8(bytes).toUtf8() == bytes;
    EXPECT_EQ(HasEscapedBytes(name), !valid) << c.bytes;
    // Valid UTF-8 decodes exactly as everywhere else in the program.
    if (valid) EXPECT_EQ(name, QString::fromUtf8(bytes)) << c.bytes;
  }
}

TEST(FileNameTest, EveryByteAfterEveryLeadRoundTrips) {
  for (int a = 1; a < 256; ++a)
    for (int b = 1; b < 256; ++b) {
      QByteArray bytes;
      bytes.append(static_cast<char>(a)).append(static_cast<char>(b)).append('\x80');
      ASSERT_EQ(EncodeFileName(DecodeFileName(bytes)), bytes) << a << " " << b;
    }
}

// The search, the stat and the directory test reach every such file by its name.
TEST(FileNameTest, SearchFindsAndReachesFilesWithAnyBytes) {
  TFileTree tree;
  QStringList expected;
  for (const TNameCase& c : kNames) {
    tree.RawFile(c.bytes, "x");
    expected << DecodeFileName(QByteArray(c.bytes));
  }
  tree.RawDir("dir\xFF");
  tree.RawFile("dir\xFF/in\xE9.txt", "y");

  TFileSearch search;
  TSearchRec rec;
  QStringList found;
  ASSERT_TRUE(search.FindFirst(tree.Path() + "/*", faDirectory, rec));
  do {
    found << rec.Name;
    TSearchRec again;
    EXPECT_TRUE(FindEntry(tree.Path() + u'/' + rec.Name, faDirectory, again))
        << DisplayFileName(rec.Name).toStdString();
    EXPECT_EQ(again.Inode, rec.Inode);
  } while (search.FindNext(rec));
  expected << DecodeFileName("dir\xFF");
  found.sort();
  expected.sort();
  EXPECT_EQ(found, expected);

  const QString dir = tree.RawAbs("dir\xFF");
  EXPECT_TRUE(DirectoryExists(dir));
  EXPECT_FALSE(DirectoryExists(tree.RawAbs("bad\xFF\xFE.txt")));
  ASSERT_TRUE(search.FindFirst(dir + "/*.txt", 0, rec));
  EXPECT_EQ(rec.Name, DecodeFileName("in\xE9.txt"));
  EXPECT_EQ(FindSubdirectories(tree.Path()), std::vector<QString>{DecodeFileName("dir\xFF")});
  EXPECT_TRUE(HasSubdirectories(tree.Path()));
  EXPECT_FALSE(HasSubdirectories(dir));
}

TEST(FileNameTest, AbsolutePathKeepsTheBytesOfTheCurrentDirectory) {
  TFileTree tree;
  tree.RawDir("cwd\xFE/sub");
  const QString cwd = tree.RawAbs("cwd\xFE");
  const QString former = QDir::currentPath();
  ASSERT_EQ(::chdir(EncodeFileName(cwd).constData()), 0);
  EXPECT_EQ(CurrentDirectory(), QDir::cleanPath(cwd));
  EXPECT_EQ(AbsolutePath(QStringLiteral("sub/./x/..")), QDir::cleanPath(cwd) + QStringLiteral("/sub"));
  EXPECT_EQ(AbsolutePath(QString()), QDir::cleanPath(cwd));
  EXPECT_EQ(AbsolutePath(cwd + QStringLiteral("//sub/")), QDir::cleanPath(cwd) + QStringLiteral("/sub"));
  ASSERT_TRUE(QDir::setCurrent(former));
}
