/*
 * Keeps the print settings and moves them to and from the "Config" section, the converter settings
 * following in the same call. ExchangeConfig names each key once for both directions. Empty list
 * entries are dropped on loading and by Assign, not on saving.
 */
#include "settings/PrintConfig.h"

#include "conv/FileConv.h"

// ---- TTrimmedStringList ----

void TTrimmedStringList::Assign(const QStringList& source) {
  QStringList::operator=(source);
  RemoveEmpty();
}

void TTrimmedStringList::RemoveEmpty() {
  // Going backwards, a removal shifts only entries already checked.
  for (qsizetype i = size() - 1; i >= 0; --i)
    if (at(i).isEmpty()) removeAt(i);
}

QString TTrimmedStringList::Text() const {
  QString text;
  for (const QString& line : *this)
    text += line + QStringLiteral("\r\n");
  return text;
}

void TTrimmedStringList::SetText(const QString& text) {
  clear();
  qsizetype start = 0;
  const qsizetype n = text.size();
  while (start < n) {
    qsizetype end = start;
    while (end < n && text[end] != QLatin1Char('\r') && text[end] != QLatin1Char('\n'))
      ++end;
    append(text.mid(start, end - start));
    // The two tests run in turn, so CR LF counts as one line end, while two LFs enclose an empty
    // entry. A line end closing the text adds no entry.
    if (end < n && text[end] == QLatin1Char('\r')) ++end;
    if (end < n && text[end] == QLatin1Char('\n')) ++end;
    start = end;
  }
}

// ---- TPrintConfig ----

QString TPrintConfig::DefaultFilterText() {
  return QStringLiteral("*.*\r\n*.txt\r\n*.c; *.h; *.cpp\r\n*.pas");
}

void TPrintConfig::LoadConfig() {
  ExchangeConfig(cmRead);
  FilterList.RemoveEmpty();
  ExcludeFiles.RemoveEmpty();
  LoadConverterSettings();
}

void TPrintConfig::SaveConfig() {
  ExchangeConfig(cmWrite);
  SaveConverterSettings();
}

void TPrintConfig::ExchangeConfig(TConfigMode mode) {
  TConfigIo io(QStringLiteral("Config"), mode);
  io.ExchangeStrings(QStringLiteral("FilterList"), FilterList);
  // Checked before empty entries are removed: a stored list of one empty entry
  // leaves the list empty for this run.
  if (mode == cmRead && FilterList.isEmpty()) FilterList.SetText(DefaultFilterText());
  io.ExchangeStrings(QStringLiteral("ExcludeFiles"), ExcludeFiles);
  // The default of 1000 applies when reading a missing key; a stored 0 stays 0.
  io.ExchangeInteger(QStringLiteral("MaxFiles"), MaxFiles, 1000);
  io.ExchangeInteger(QStringLiteral("MaxPreviewPages"), MaxPreviewPages, 1000);
  io.ExchangeBool(QStringLiteral("GitIgnore"), GitIgnore, false);
  io.ExchangeBool(QStringLiteral("PrintBinary"), PrintBinary, false);
}
