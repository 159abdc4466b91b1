#include "main/InputNotes.h"

#include "engine/FileMan.h"
#include "main/FileUtil.h"
#include "platform/FileName.h"
#include "platform/SysUtils.h"
#include "res/Strings.h"

QStringList DecompressionFaults(TFileMan& files) {
  QStringList messages;
  for (int i = 0; i < files.Count(); ++i) {
    QString fault;
    try {
      fault = files.GetInfo(i).Fault;
    } catch (const Exception&) {
      continue; // a file that cannot be opened has been reported by the job
    }
    if (fault.isEmpty()) continue;
    messages.append(
        Format(Str::FileFaultDecompress(), {ElidePathMiddle(DisplayFileName(files.GetName(i))), fault}));
  }
  return messages;
}
