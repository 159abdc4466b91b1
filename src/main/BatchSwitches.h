#pragma once
// The switches of the batch mode: one table, read by the start-up check that refuses
// unknown switches and by the batch request that takes them, so that a switch is
// known exactly where it is parsed.

enum TSwitch {
  swPrintTo,
  swPrinter,
  swPrintDefault, // the default queue
  swTitle,
  swSettings,
  swSet,
  swSpelling, // another spelling of settings (TSwitchName::Settings)
  swLandscape,
  swPaper,
  swOption,
  swCopies,
  swPages,
  swList,
  swQuiet,
  swVerbose,
  swPortrait,
  swFilesFrom,  // names one a line
  swFiles0From, // names each ended by a NUL
};

struct TSwitchName {
  const char* Name;
  TSwitch Switch;
  bool TakesValue; // after "=" or as the next argument
  // For a spelling: "SECTION.KEY=VALUE" separated by blanks; %s: the switch's value.
  const char* Settings = nullptr;
  // For a spelling whose value is a word: the words, blank-separated; the n-th stands
  // for the number n.
  const char* Words = nullptr;
};

// A switch that only spells settings is a line here and nothing else.
inline constexpr TSwitchName BatchSwitches[] = {
    {"--print-to", swPrintTo, true},
    {"--output", swPrintTo, true},
    {"--printer", swPrinter, true},
    {"--print", swPrintDefault, false},
    {"--title", swTitle, true},
    {"--settings", swSettings, true},
    {"--set", swSet, true},
    // One size for the page: line numbers, header and footer follow the body, or a
    // small body would sit beside numbers and headers of the stored size.
    {"--font-size", swSpelling, true,
     "Format.BodyFont.Size=%s Format.LineNumberFont.Size=%s Format.HeaderFont.Size=%s "
     "Format.FooterFont.Size=%s"},
    {"--line-numbers", swSpelling, false, "Format.PrintLineNumber=1"},
    {"--no-header", swSpelling, false, "Format.PrintFileName=0 Format.PrintDate=0"},
    {"--columns", swSpelling, true, "Format.Columns=%s"},
    {"--pages-per-sheet", swSpelling, true, "Format.PagesPerSheet=%s"},
    // A contents page, an underlay behind every page, booklet sheets.
    {"--toc", swSpelling, false, "Format.PrintContents=1"},
    {"--underlay", swSpelling, true, "Format.Underlay=%s"},
    {"--booklet", swSpelling, false, "Format.Booklet=1"},
    {"--encoding", swSpelling, true, "JConvert.Encoding=%s"},
    {"--binary", swSpelling, false, "Config.PrintBinary=1"},
    {"--gitignore", swSpelling, false, "Config.GitIgnore=1"},
    // Paper for binding.
    {"--file-align", swSpelling, true, "Format.FileAlign=%s", "none odd sheet"},
    {"--binding", swSpelling, true, "Format.Margin.Binding=%s"},
    {"--mirror-margins", swSpelling, false, "Format.MirrorMargins=1"},
    {"--mark-wrapped", swSpelling, false, "Format.WrapMark=1"},
    {"--file-date", swSpelling, false, "Format.DateSource=1"},
    {"--lines", swSpelling, true, "Format.LineRange=%s"},
    {"--landscape", swLandscape, false},
    {"--portrait", swPortrait, false},
    {"--paper", swPaper, true},
    {"-o", swOption, true},
    {"--copies", swCopies, true},
    {"--pages", swPages, true},
    {"--list", swList, false},
    {"--quiet", swQuiet, false},
    {"--verbose", swVerbose, false},
    {"--files-from", swFilesFrom, true},
    {"--files0-from", swFiles0From, true},
    {"--direction", swSpelling, true, "Format.ParagraphDirection=%s", "auto ltr rtl"},
};
