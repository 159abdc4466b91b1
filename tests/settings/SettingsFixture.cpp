/*
 * Makes writes to a folder fail while a TWriteBlocker exists. The constructor removes write
 * permission and tries a probe file; if that can still be opened, it limits the file size for the
 * whole process instead. The destructor undoes whichever method took effect.
 */
#include "SettingsFixture.h"

#include <QFile>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

TWriteBlocker::TWriteBlocker(const QString& dir) : FDir(dir) {
  const QByteArray native = QFile::encodeName(dir);
  struct stat info {};
  if (::stat(native.constData(), &info) == 0) FOldMode = info.st_mode & 07777;
  if (::chmod(native.constData(), 0555) == 0) {
    // A privileged user such as root can write despite mode 0555, so a successful chmod proves
    // nothing.
    QFile probe(dir + QStringLiteral("/probe"));
    if (!probe.open(QIODevice::WriteOnly)) {
      FByPermissions = FActive = true;
      return;
    }
    probe.close();
    probe.remove();
    ::chmod(native.constData(), FOldMode);
  }
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) return;
  FOldSoft = limit.rlim_cur;
  limit.rlim_cur = 1;
  // Past the limit the kernel sends SIGXFSZ, which would end the test program.
  FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
  if (::setrlimit(RLIMIT_FSIZE, &limit) == 0) {
    FByLimit = FActive = true;
  } else {
    std::signal(SIGXFSZ, FOldHandler);
  }
}

TWriteBlocker::~TWriteBlocker() {
  if (FByPermissions) ::chmod(QFile::encodeName(FDir).constData(), FOldMode);
  if (FByLimit) {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit was lowered, so raising it again needs no privilege.
    limit.rlim_cur = FOldSoft;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, FOldHandler);
  }
}
