#pragma once
// The converters that turn each line of an input file into Shift_JIS: one that
// leaves the text alone and one that drives the jcode kit, loaded at run time from
// the program's folder. The registry remembers which one is current and, for each,
// the input code that the user chose.

#include <QLibrary>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

// Input codes, the values the jcode kit uses.
enum : int {
  jcAuto = 0, // detect automatically; also: not yet known
  jcSjis = 4,
  jcJis = 8, // ISO-2022-JP
  jcEuc = 12,
};

// One offered input code: its text and the code itself.
struct TConvCodeItem {
  QString Text;
  int Code = jcAuto;
};
using TConvCodeList = QList<TConvCodeItem>;

// What the environment settings dialog shows of one converter.
struct TConvDllInfo {
  bool Available = false; // the converter's library is loaded
  QString Name;
  QString Version;
};

class TConvClass {
public:
  // 0: loading not tried yet, 1: loaded, 2: loading failed (not tried again).
  enum : std::uint8_t { lsNotTried = 0, lsLoaded = 1, lsFailed = 2 };

  virtual ~TConvClass();
  TConvClass(const TConvClass&) = delete;
  TConvClass& operator=(const TConvClass&) = delete;

  virtual void LoadLib();
  virtual void FreeLib();
  virtual QString GetLibName() const = 0;
  virtual QString GetDisplayName() const = 0;
  virtual QString GetVersion() = 0;
  virtual void GetCodes(TConvCodeList& list) const = 0;
  virtual int GetDefaultCode() const = 0;
  virtual void Convert(std::string& s) = 0;

  bool IsLoaded();
  std::uint8_t LoadState() const { return FLoadState; }
  int InputCode() const { return FInputCode; }
  void SetInputCode(int code) { FInputCode = code; }

protected:
  TConvClass() = default;
  // The second half of construction: virtual calls are not possible in a constructor.
  template <class T> static std::unique_ptr<TConvClass> Make() {
    std::unique_ptr<TConvClass> conv(new T);
    conv->FInputCode = conv->GetDefaultCode();
    return conv;
  }

  virtual void BindProcs() {}
  virtual void UnbindProcs() {}

  std::unique_ptr<QLibrary> FLibHandle;
  std::uint8_t FLoadState = lsNotTried;
  int FInputCode = jcAuto;
};

class TConvClass_Plain : public TConvClass {
public:
  static std::unique_ptr<TConvClass> Create() { return Make<TConvClass_Plain>(); }

  void LoadLib() override;
  void FreeLib() override {}
  QString GetLibName() const override { return {}; }
  QString GetDisplayName() const override;
  QString GetVersion() override { return {}; }
  void GetCodes(TConvCodeList&) const override {}
  int GetDefaultCode() const override { return jcAuto; }
  void Convert(std::string&) override {}
};

class TConvClass_Jcode : public TConvClass {
public:
  static std::unique_ptr<TConvClass> Create() { return Make<TConvClass_Jcode>(); }

  QString GetLibName() const override;
  QString GetDisplayName() const override;
  QString GetVersion() override;
  void GetCodes(TConvCodeList& list) const override;
  int GetDefaultCode() const override { return jcAuto; }
  void Convert(std::string& s) override;
  int (*DetectProc())(const char*, int) {
    LoadLib();
    return FJcodeDetect;
  }

protected:
  void BindProcs() override;
  void UnbindProcs() override;

private:
  using TJcodeConvert = int (*)(int, int, const char*, char*);
  using TJcodeDetect = int (*)(const char*, int);

  TJcodeConvert FJcodeConvert = nullptr;
  TJcodeDetect FJcodeDetect = nullptr;
  // Kept between lines, so that converting a file does not allocate per line.
  std::unique_ptr<char[]> FBuffer;
  std::size_t FBufferSize = 0;
};

// The registry. Converter indexes are 0 ("使用しない") and 1 (jcode); an index
// outside them is a programming error.
void SetCurrentConverter(std::uint8_t index);
std::uint8_t GetCurrentConverter();
void GetConverterInfo(std::uint8_t index, TConvDllInfo& info);
void GetConverterCodes(std::uint8_t index, TConvCodeList& list);
void SetConverterCode(std::uint8_t index, int code);
int GetConverterCode(std::uint8_t index);
void SetInputCode(int code);
int GetInputCode();
void ConvertString(std::string& s);
bool IsConverterAvailable(int index);
bool IsConverterCodeValid(int index, int code);
// Whether UTF-8 and UTF-16 files are recognised and read as such, before any
// converter sees them (on unless the settings turn it off). Off, every file goes
// through the current converter.
void SetDetectUnicode(bool on);
bool GetDetectUnicode();
// The encoding every file is read in: empty or "auto" to detect it (Unicode, then
// the Japanese rules, then the legacy encodings of other countries), or a name the
// charset converter knows.
void SetInputEncoding(const QString& name);
QString GetInputEncoding();

// Section "JConvert" of the settings file.
void LoadConverterSettings();
void SaveConverterSettings();

// The conversion kit's detection of one NUL-terminated line (the codes above), for
// guessing a file's code ahead of reading it; nullptr when the kit is not loaded.
// The kit's detection keeps no state, so any thread may call it.
using TLineDetector = int (*)(const char* line, int fallback);
TLineDetector GetLineDetector();

// The converter instances, for the dialog and for tests.
TConvClass* GetConverter(std::uint8_t index);
constexpr int ConverterCount = 2;

// The folder from which converter libraries load; empty (the default) means the
// program's folder. Takes effect for converters that have not tried loading yet.
void SetConverterLibraryDir(const QString& dir);
QString ConverterLibraryDir();
// Frees both converters and their libraries and forgets the current converter and
// the chosen codes; the next use of the registry starts afresh. Run at shutdown.
void DoneConverters();
