#include "main/SettingsListing.h"

#include "conv/FileConv.h"
#include "main/BatchPrint.h"
#include "main/FileListSettings.h"
#include "options/PrintOptions.h"
#include "platform/IniFile.h"
#include "platform/SysUtils.h"
#include "res/Strings.h"
#include "settings/PrintConfig.h"

QString SettingsListing(const QString& settingsFile, const std::vector<TSettingOverride>& overrides) {
  const TScopedSettingOverrides settings(settingsFile, overrides);
  // Every key as a run reads it: loaded as a run loads it, then saved. The file is
  // sealed, so the saves land among the overrides, where the reads below find them,
  // with each value in the form the file keeps and --set takes.
  TPrintOptions options;
  LoadUserOptions(options);
  TPrintConfig config;
  config.LoadConfig();
  TFileListSettings fileList;
  fileList.Load();
  options.SaveOptions();
  config.SaveConfig();
  fileList.Save();
  // The converter's switches are saved only where the file had them.
  const QString convert = QStringLiteral("JConvert");
  TIniOverrides::Set(convert, QStringLiteral("DetectUnicode"),
                     GetDetectUnicode() ? QStringLiteral("1") : QStringLiteral("0"));
  TIniOverrides::Set(convert, QStringLiteral("Encoding"),
                     GetInputEncoding().isEmpty() ? QStringLiteral("auto") : GetInputEncoding());
  const TIniFile ini(IniFileName());
  QString text;
  // A value's control characters would break its line.
  for (const TKnownSetting& k : KnownSettings())
    text += Format(Str::KeyListLine(),
                   {k.Section, k.Key, EscapeControls(ini.ReadString(k.Section, k.Key, QString())),
                    k.Description}) +
            u'\n';
  return text;
}
