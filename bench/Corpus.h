#pragma once
// What several benchmarks measure against: the reference corpus and the peak memory.

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

// The C headers that Debian's libc6-dev installs, sorted by path; empty where the
// package is not installed.
inline QStringList LibcCorpus() {
  QFile list("/var/lib/dpkg/info/libc6-dev:amd64.list");
  QStringList files;
  if (list.open(QIODevice::ReadOnly))
    for (const QByteArray& line : list.readAll().split('\n'))
      if (line.endsWith(".h") && QFileInfo(QString::fromUtf8(line)).isFile()) files << QString::fromUtf8(line);
  std::sort(files.begin(), files.end());
  return files;
}

// The process's peak resident memory so far, in KiB.
inline long PeakRssKb() {
  QFile f("/proc/self/status");
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong();
  return 0;
}
