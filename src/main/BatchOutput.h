#pragma once
// Where the batch mode's PDF goes. The document is written to a temporary file and
// reaches the target only when the job has ended well, so that the target is never
// half a PDF and a failed job keeps the older file. A regular file (or a new one)
// is replaced by a rename from a hidden temporary file beside it; a target that
// cannot take a rename (a device such as /dev/stdout, a FIFO) gets the finished
// file copied in with checked writes.

#include "platform/OutputFile.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

class TRemoveOnSignal;

using TFileIdentity = std::pair<std::uint64_t, std::uint64_t>; // device, inode

// The device and inode of what path leads to (links followed); none when nothing is
// there.
std::optional<TFileIdentity> FileIdentity(const QString& path);

class TBatchOutput {
public:
  // Prepares the temporary file (and opens a stream target for writing). Raises an
  // Exception naming the target with the system's reason when it cannot be written.
  explicit TBatchOutput(QString target);
  // Removes the temporary file; the target stays as it was unless committed.
  ~TBatchOutput();
  TBatchOutput(const TBatchOutput&) = delete;
  TBatchOutput& operator=(const TBatchOutput&) = delete;

  const QString& Target() const { return FTarget; }
  // The file the printer writes.
  const QString& WorkFile() const { return FWork; }

  // Checks that the work file is a whole PDF and puts it in place. Raises an
  // Exception naming the target with the reason; the target is then unchanged (a
  // stream may have taken part of the file).
  void Commit();

private:
  QString FTarget;
  QByteArray FFinal;                    // rename: the file the work file replaces, links resolved
  std::unique_ptr<TOutputFile> FStream; // copy: the target, open for writing
  QString FWork;
  QByteArray FWorkBytes; // its name as the system has it
  std::unique_ptr<TRemoveOnSignal> FWorkGuard;
  bool FCommitted = false;
};
