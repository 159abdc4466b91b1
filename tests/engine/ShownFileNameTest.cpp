// The one rule for the name a file goes by in headers, file boxes and bookmarks.

#include "engine/ShownFileName.h"

#include <gtest/gtest.h>

namespace {

TEST(ShownFileName, InsideTheFolderRelativeOutsideFullCaseCounts) {
  const struct {
    const char* Path;
    const char* Base;
    bool FullPath;
    const char* Shown;
  } cases[] = {
      {"/w/b/c.txt", "/w/b/", false, "c.txt"},
      {"/w/b/sub/c.txt", "/w/b/", false, "sub/c.txt"},
      {"/w/b/c.txt", "/w/b", false, "c.txt"},         // a folder named without its slash
      {"/w/B/c.txt", "/w/b/", false, "/w/B/c.txt"},   // another folder by its letter case
      {"/w/b/C.TXT", "/w/b/", false, "C.TXT"},        // the name keeps its own case
      {"/w/bc/x.txt", "/w/b/", false, "/w/bc/x.txt"}, // a folder whose name only begins alike
      {"/w/bc/x.txt", "/w/b", false, "/w/bc/x.txt"},
      {"/w/b/../B/c.txt", "/w/b/", false, "/w/b/../B/c.txt"}, // parent steps lead out of it
      {"/w/a.txt", "/w/b/", false, "/w/a.txt"},
      {"/w/b/c.txt", "/w/b/", true, "/w/b/c.txt"},
      {"/w/b/c.txt", "", false, "/w/b/c.txt"},
      {"/etc/hosts", "/", false, "etc/hosts"},
      {"/w/b/", "/w/b/", false, "/w/b/"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ShownFileName(QString::fromUtf8(c.Path), QString::fromUtf8(c.Base), c.FullPath),
              QString::fromUtf8(c.Shown))
        << c.Path << " in " << c.Base << (c.FullPath ? " full" : "");
}

} // namespace
