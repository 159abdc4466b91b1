#pragma once
// The name a file goes by in a printout: in the page header, in the box that opens
// the file and in the PDF's bookmark alike.

#include <QString>

// A file inside the listed folder baseDir goes by its path relative to it. A file
// outside it, every file when fullPath is set, and every file when no folder is
// listed go by the full path: a path with parent steps ("../B/c.txt") means something
// only to a reader who knows the listed folder, which the paper does not show, while
// a full path names the file on its own. Letter case counts, as it does in the file
// system: "B/c.txt" lies outside the folder "b/".
QString ShownFileName(const QString& path, const QString& baseDir, bool fullPath);
