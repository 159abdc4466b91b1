#include "engine/ShownFileName.h"

#include <QDir>

QString ShownFileName(const QString& path, const QString& baseDir, bool fullPath) {
  if (fullPath || baseDir.isEmpty()) return path;
  // Compared whole folder by folder: "/a/bc/x" does not lie in "/a/b", and
  // "/a/b/../B/c.txt" does not lie in "/a/b" either.
  QString base = QDir::cleanPath(baseDir);
  if (!base.endsWith(u'/')) base += u'/';
  const QString clean = QDir::cleanPath(path);
  if (clean.size() > base.size() && clean.startsWith(base, Qt::CaseSensitive)) return clean.mid(base.size());
  return path;
}
