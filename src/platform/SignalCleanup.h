#pragma once
// Temporary files that a signal must not leave behind. A job ended by Ctrl-C, kill,
// a closed terminal, a CPU-time limit or a crash removes its work and spool files
// first, as their owners would have, and then ends the way the signal ends it.
// Every signal whose default action ends the program is caught, where nothing else
// has claimed it (an ignored signal stays ignored: nohup, a batch job that ignores
// SIGPIPE and SIGXFSZ). SIGKILL and SIGSTOP cannot be caught: a job killed with
// SIGKILL leaves its temporary files.
//
// The handler does only what is safe inside a signal handler: the paths wait,
// ready, in fixed buffers; it unlinks them (a guarded folder with whatever it holds,
// read with the bare system call), restores the default action and raises the
// signal again. Files of which there can be any number (the spool files of many
// pipes) go into one guarded folder, so that the table's slots never run out.

#include <QByteArray>
#include <QTemporaryFile>

#include <memory>

#include <csignal>
#include <vector>

class TRemoveOnSignal {
public:
  // path as the system has it. A path longer than the table's buffers, or one more
  // than it holds, is not guarded (its owner still removes it as before).
  // A folder is removed with the files in it (not with folders in it).
  enum TKind { File, Folder };
  explicit TRemoveOnSignal(const QByteArray& path, TKind kind = File);
  // The file's owner deals with it from here on.
  ~TRemoveOnSignal();
  TRemoveOnSignal(const TRemoveOnSignal&) = delete;
  TRemoveOnSignal& operator=(const TRemoveOnSignal&) = delete;

  bool Guarded() const { return FSlot >= 0; }

  // The signals whose default action ends the program.
  static std::vector<int> EndingSignals();

private:
  int FSlot = -1;
};

// While it lives the ending signals wait: what is created in that time (a folder
// and its guard) is guarded before a signal can end the program. A signal that
// came meanwhile is handled as the holder ends.
class TSignalsHeld {
public:
  TSignalsHeld();
  ~TSignalsHeld();
  TSignalsHeld(const TSignalsHeld&) = delete;
  TSignalsHeld& operator=(const TSignalsHeld&) = delete;

private:
  sigset_t FFormer;
};

// A temporary file that a signal removes too (a queue's spool file).
class TGuardedTemporaryFile : public QTemporaryFile {
public:
  using QTemporaryFile::open;
  using QTemporaryFile::QTemporaryFile;
  // Removes the file before it stops being guarded.
  ~TGuardedTemporaryFile() override;

protected:
  bool open(OpenMode flags) override;

private:
  std::unique_ptr<TRemoveOnSignal> FGuard;
};
