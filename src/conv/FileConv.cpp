/*
 * Keeps the program's converters and the settings that go with them, and loads a converter's
 * library the first time something needs it. The free functions reach the converters through one
 * registry, which builds them on first use; ConvertString then hands a line to the current one.
 * The registry is shared state without a lock. Because a library is tried once per converter
 * object, its directory has to be set before the first call that loads it.
 */
#include "conv/FileConv.h"

#include "res/Strings.h"
#include "platform/SysUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <algorithm>

// ---------------------------------------------------------------------------
// TConvClass

TConvClass::~TConvClass() {
  // The derived part is already gone here, so the UnbindProcs call inside FreeLib reaches this
  // class's own version.
  TConvClass::FreeLib();
}

void TConvClass::LoadLib() {
  // One attempt per run: a library that failed to load is not looked for again.
  if (FLoadState != lsNotTried) return;
  // The library stays in a local until it has loaded, so after a failure FLibHandle is still null,
  // which GetVersion and FreeLib test.
  auto lib = std::make_unique<QLibrary>(QDir(ConverterLibraryDir()).filePath(GetLibName()));
  if (lib->load()) {
    FLibHandle = std::move(lib);
    FLoadState = lsLoaded;
    // Must follow the move into FLibHandle, through which the functions are resolved.
    BindProcs();
  } else {
    FLoadState = lsFailed;
  }
}

void TConvClass::FreeLib() {
  if (!FLibHandle) return;
  // The function pointers are cleared before the unload, so that none is left pointing into
  // unmapped code.
  UnbindProcs();
  FLibHandle->unload();
  FLibHandle.reset();
}

// Asking is enough to load the library.
bool TConvClass::IsLoaded() {
  LoadLib();
  return FLoadState == lsLoaded;
}

// ---------------------------------------------------------------------------
// TConvClass_Plain

void TConvClass_Plain::LoadLib() {
  // There is no library to look for, so the state is set directly and IsLoaded answers true.
  FLoadState = lsLoaded;
}

QString TConvClass_Plain::GetDisplayName() const {
  return Str::ConvPlainName();
}

// ---------------------------------------------------------------------------
// TConvClass_Jcode

namespace {
// Buffers up to this size are kept for the next line; a larger one, made for an
// exceptionally long line, is given back at once.
constexpr std::size_t KeptBufferSize = 64 * 1024;
} // namespace

QString TConvClass_Jcode::GetLibName() const {
  return QStringLiteral("libjcode.so");
}

QString TConvClass_Jcode::GetDisplayName() const {
  return Str::ConvJcodeName();
}

// resolve gives null for a function the library lacks. Convert tests each pointer by itself, so a
// kit without JcodeDetect can still convert.
void TConvClass_Jcode::BindProcs() {
  FJcodeConvert = reinterpret_cast<TJcodeConvert>(FLibHandle->resolve("JcodeConvert"));
  FJcodeDetect = reinterpret_cast<TJcodeDetect>(FLibHandle->resolve("JcodeDetect"));
}

void TConvClass_Jcode::UnbindProcs() {
  FJcodeConvert = nullptr;
  FJcodeDetect = nullptr;
}

QString TConvClass_Jcode::GetVersion() {
  LoadLib();
  if (!FLibHandle) return {};
  using TJcodeVersion = int (*)(char*);
  const auto version = reinterpret_cast<TJcodeVersion>(FLibHandle->resolve("JcodeVersion"));
  if (!version) return {};
  // The call with a null target asks for the size, and the second call fills the text.
  const int n = version(nullptr);
  if (n <= 0) return {};
  std::string text(static_cast<std::size_t>(n), '\0');
  const int written = version(text.data());
  // The count includes the final NUL: with n and written both 6, the text keeps 5 characters. The
  // clamp holds a count that is out of range within the buffer.
  text.resize(static_cast<std::size_t>(std::clamp(written - 1, 0, n)));
  // A text that holds a NUL ends there.
  text.resize(std::char_traits<char>::length(text.c_str()));
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// jcSjis is not offered, so IsConverterCodeValid refuses it for this converter.
void TConvClass_Jcode::GetCodes(TConvCodeList& list) const {
  list.append({Str::ConvCodeAuto(), jcAuto});
  list.append({Str::ConvCodeJis(), jcJis});
  list.append({Str::ConvCodeEuc(), jcEuc});
}

// Converts one line to Shift_JIS in place. A code detected in one line stays in FInputCode and
// serves the lines after it without further detection, so lines must come in file order and the
// code must go back to jcAuto before another file is detected.
void TConvClass_Jcode::Convert(std::string& s) {
  LoadLib();
  // The kit reads up to the first NUL, so it sees only the text before one.
  if (FJcodeDetect && FInputCode == jcAuto) FInputCode = FJcodeDetect(s.c_str(), jcAuto);
  // Detection has already run by now, so FInputCode may have changed even when the text is left as
  // it is.
  if (!FJcodeConvert || s.empty()) return;

  // The kit's contract: a target of 8 bytes per source byte is always enough.
  const std::size_t size = s.size() * 8;
  std::unique_ptr<char[]> big;
  char* target;
  // A line of 8192 bytes needs exactly 65536 and still uses the kept buffer; one of 8193 needs
  // 65544 and gets its own, which big frees on return. The kept buffer is made at full size at
  // once, so it never has to grow.
  if (size <= KeptBufferSize) {
    if (FBufferSize < size) {
      FBuffer = std::make_unique_for_overwrite<char[]>(KeptBufferSize);
      FBufferSize = KeptBufferSize;
    }
    target = FBuffer.get();
  } else {
    big = std::make_unique_for_overwrite<char[]>(size);
    target = big.get();
  }
  const int r = FJcodeConvert(FInputCode, jcSjis, s.c_str(), target);
  // r is one more than the length of the text: 11 means 10 bytes. Zero or less leaves the line
  // unconverted.
  if (r > 0) s.assign(target, std::min(static_cast<std::size_t>(r - 1), size));
}

// ---------------------------------------------------------------------------
// The registry

namespace {

using TConvClassRef = std::unique_ptr<TConvClass> (*)();
// The position here is the converter index. GetLineDetector, ConverterLibraryDir and the encoding
// guess all count on the Jcode converter being number 1.
constexpr std::array<TConvClassRef, ConverterCount> ConvClassList = {&TConvClass_Plain::Create,
                                                                     &TConvClass_Jcode::Create};

struct TRegistry {
  std::array<std::unique_ptr<TConvClass>, ConverterCount> ConvList;
  std::array<int, ConverterCount> ConvCodeList{};
  std::uint8_t ConvIndex = 0;
  bool DetectUnicode = true;
  QString InputEncoding; // empty: detect
  bool Started = false;
  QString LibraryDir;

  void Start() {
    // Registry() calls this on every access; without the test, each call would replace the
    // converters and put the codes back to their defaults.
    if (Started) return;
    for (int i = 0; i < ConverterCount; ++i) {
      if (ConvClassList[i]) ConvList[i] = ConvClassList[i]();
      if (ConvList[i]) ConvCodeList[i] = ConvList[i]->GetDefaultCode();
    }
    ConvIndex = 0;
    Started = true;
  }

  // LibraryDir is kept, so converters built after this look in the same place. DetectUnicode and
  // InputEncoding are reset here because Start does not set them.
  void Done() {
    for (auto& conv : ConvList)
      conv.reset();
    ConvCodeList.fill(jcAuto);
    ConvIndex = 0;
    DetectUnicode = true;
    InputEncoding.clear();
    Started = false;
  }
};

// Made on first use, which is before the main window exists; its converters go at
// shutdown (DoneConverters) or, at the latest, when the program ends.
TRegistry& Store() {
  static TRegistry registry;
  return registry;
}

// Store() gives the registry without building converters, which suits setting the directory and
// shutting down; whatever needs a converter or a setting comes through here.
TRegistry& Registry() {
  TRegistry& registry = Store();
  registry.Start();
  return registry;
}

void CheckIndex(int index) {
  TESS_ASSERT(index >= 0 && index < ConverterCount, "converter index out of range");
}

TConvClass& Current() {
  TRegistry& r = Registry();
  // Relies on ConvIndex having passed CheckIndex and on Start having filled the slot.
  return *r.ConvList[r.ConvIndex];
}

} // namespace

void SetCurrentConverter(std::uint8_t index) {
  CheckIndex(index);
  Registry().ConvIndex = index;
}

std::uint8_t GetCurrentConverter() {
  return Registry().ConvIndex;
}

void GetConverterInfo(std::uint8_t index, TConvDllInfo& info) {
  CheckIndex(index);
  TConvClass& conv = *Registry().ConvList[index];
  info.Available = conv.IsLoaded();
  info.Name = conv.GetDisplayName();
  info.Version = conv.GetVersion();
}

void GetConverterCodes(std::uint8_t index, TConvCodeList& list) {
  CheckIndex(index);
  list.clear();
  Registry().ConvList[index]->GetCodes(list);
}

// Only stores the choice; the converter gets its code through SetInputCode. Detection changes the
// converter's code and not this one, so the choice outlives a file.
void SetConverterCode(std::uint8_t index, int code) {
  CheckIndex(index);
  Registry().ConvCodeList[index] = code;
}

int GetConverterCode(std::uint8_t index) {
  CheckIndex(index);
  return Registry().ConvCodeList[index];
}

void SetInputCode(int code) {
  Current().SetInputCode(code);
}

int GetInputCode() {
  return Current().InputCode();
}

void ConvertString(std::string& s) {
  Current().Convert(s);
}

bool IsConverterAvailable(int index) {
  if (index < 0 || index >= ConverterCount) return false;
  TConvClass* conv = Registry().ConvList[index].get();
  return conv && conv->IsLoaded();
}

bool IsConverterCodeValid(int index, int code) {
  // Tested before GetConverterCodes, which asserts on a bad index instead of answering false.
  if (index < 0 || index >= ConverterCount) return false;
  TConvCodeList list;
  GetConverterCodes(static_cast<std::uint8_t>(index), list);
  return std::any_of(list.cbegin(), list.cend(),
                     [code](const TConvCodeItem& item) { return item.Code == code; });
}

void SetDetectUnicode(bool on) {
  Registry().DetectUnicode = on;
}

bool GetDetectUnicode() {
  return Registry().DetectUnicode;
}

// The function belongs to the loaded library, so a copy kept in TEncodingGuessSettings must not be
// called after DoneConverters.
TLineDetector GetLineDetector() {
  auto* jcode = dynamic_cast<TConvClass_Jcode*>(GetConverter(1));
  return jcode ? jcode->DetectProc() : nullptr;
}

void SetInputEncoding(const QString& name) {
  Registry().InputEncoding = name;
}

QString GetInputEncoding() {
  return Registry().InputEncoding;
}

// The registry keeps ownership, and the pointer dangles after DoneConverters.
TConvClass* GetConverter(std::uint8_t index) {
  CheckIndex(index);
  return Registry().ConvList[index].get();
}

void SetConverterLibraryDir(const QString& dir) {
  Store().LibraryDir = dir;
}

QString ConverterLibraryDir() {
  const QString& dir = Store().LibraryDir;
  if (!dir.isEmpty()) return dir;
  // Beside the program in the build folder; in the program's own library folder
  // once installed.
  const QString program = QCoreApplication::applicationDirPath();
#ifdef TESSALINE_PKGLIBDIR_FROM_BIN
  const QString installed = QDir::cleanPath(program + QStringLiteral("/" TESSALINE_PKGLIBDIR_FROM_BIN));
  // The installed folder is taken only when the library is there and not beside the program. If
  // neither has it, the program's folder is returned and the load fails.
  const QString kit = GetConverter(1)->GetLibName();
  if (!QFileInfo::exists(QDir(program).filePath(kit)) && QFileInfo::exists(QDir(installed).filePath(kit)))
    return installed;
#endif
  return program;
}

void DoneConverters() {
  Store().Done();
}
