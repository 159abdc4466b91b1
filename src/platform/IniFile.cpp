#include "platform/IniFile.h"

#include "platform/Codepage.h"
#include "res/Strings.h"
#include "platform/SysUtils.h"

#include <QCoreApplication>
#include <QHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TIniFileCheck ReadIniFileBytes(const QString& fileName, QByteArray& data, int& code, bool readData) {
  data.clear();
  code = 0;
  // Non-blocking, so that a FIFO in the file's place cannot hold the program up.
  const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    code = errno;
    return ifUnreadable;
  }
  struct stat st {};
  TIniFileCheck result = ifOk;
  if (::fstat(fd, &st) != 0) {
    code = errno;
    result = ifUnreadable;
  } else if (!S_ISREG(st.st_mode)) {
    result = ifNotRegular;
  } else if (st.st_size > MaxIniFileSize) {
    result = ifTooLarge;
  }
  if (result == ifOk && readData) {
    // The file may grow while it is read: never past the bound.
    data.resize(static_cast<qsizetype>(st.st_size) + 1);
    qsizetype done = 0;
    for (;;) {
      if (done == data.size()) {
        if (done > MaxIniFileSize) {
          result = ifTooLarge;
          break;
        }
        data.resize(std::min<qsizetype>(data.size() * 2 + 4096, MaxIniFileSize + 1));
      }
      const ssize_t n = ::read(fd, data.data() + done, static_cast<std::size_t>(data.size() - done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        code = errno;
        result = ifUnreadable;
        break;
      }
      if (n == 0) break;
      done += n;
    }
    data.resize(result == ifOk ? done : 0);
  }
  ::close(fd);
  return result;
}

namespace {

// What the profile functions hand back at most: a buffer of 2048 with its NUL.
constexpr qsizetype kMaxValueBytes = 2047;

const QByteArray kBom = QByteArrayLiteral("\xEF\xBB\xBF");

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

QByteArrayView TrimBlanks(QByteArrayView v) {
  qsizetype b = 0;
  qsizetype e = v.size();
  while (b < e && IsBlank(v[b]))
    ++b;
  while (e > b && IsBlank(v[e - 1]))
    --e;
  return v.sliced(b, e - b);
}

// The file as lines without their ends. Lines are kept as bytes so that everything
// the program does not touch is written back exactly as it was read.
struct TIniText {
  QList<QByteArray> Lines;
  QByteArray Eol = QByteArrayLiteral("\n");
  bool Bom = false;
};

enum class TLoadResult { Loaded, Missing, Failed };

TLoadResult LoadText(const QString& fileName, TIniText& text) {
  QByteArray data;
  int code = 0;
  switch (ReadIniFileBytes(fileName, data, code)) {
  case ifOk:
    break;
  case ifUnreadable:
    return code == ENOENT || code == ENOTDIR ? TLoadResult::Missing : TLoadResult::Failed;
  case ifNotRegular:
  case ifTooLarge:
    return TLoadResult::Failed;
  }
  if (data.startsWith(kBom)) {
    text.Bom = true;
    data.remove(0, kBom.size());
  }
  // The first line end decides how lines end when the file is written back.
  const qsizetype firstLf = data.indexOf('\n');
  if (firstLf > 0 && data[firstLf - 1] == '\r') text.Eol = QByteArrayLiteral("\r\n");
  text.Lines = data.split('\n');
  if (data.endsWith('\n') || data.isEmpty()) text.Lines.removeLast();
  // Every CR before a line's end belongs to the end: one kept in the text would be
  // lost as soon as the file is written back with LF ends, changing what it meant.
  for (QByteArray& line : text.Lines)
    while (line.endsWith('\r'))
      line.chop(1);
  return TLoadResult::Loaded;
}

enum class TLineKind { Other, Section, Key };

struct TLine {
  TLineKind Kind = TLineKind::Other;
  QByteArrayView Name;
  QByteArrayView Value; // raw, blanks included
};

TLine ClassifyLine(const QByteArray& line) {
  TLine result;
  const QByteArrayView v = TrimBlanks(line);
  if (v.isEmpty()) return result;
  if (v[0] == '[') {
    qsizetype end = v.indexOf(']');
    if (end < 0) end = v.size();
    result.Kind = TLineKind::Section;
    result.Name = TrimBlanks(v.sliced(1, end - 1));
    return result;
  }
  if (v[0] == ';' || v[0] == '#') return result; // comment
  const qsizetype eq = v.indexOf('=');
  if (eq <= 0) return result;
  result.Name = TrimBlanks(v.first(eq));
  if (result.Name.isEmpty()) return result;
  result.Kind = TLineKind::Key;
  // The value starts right after "=" in the original line, with its trailing blanks.
  const qsizetype valueStart = (v.data() - line.constData()) + eq + 1;
  result.Value = QByteArrayView(line).sliced(valueStart);
  return result;
}

bool SameName(QByteArrayView stored, const QString& name) {
  return QString::fromUtf8(stored).compare(name, Qt::CaseInsensitive) == 0;
}

struct TKeyPlace {
  qsizetype SectionLine = -1;
  qsizetype KeyLine = -1;
  qsizetype LastKeyLine = -1;
};

// Like the profile functions, only the first section of a name counts, and within it
// the first key of a name.
TKeyPlace FindKey(const TIniText& text, const QString& section, const QString& ident) {
  TKeyPlace place;
  for (qsizetype i = 0; i < text.Lines.size(); ++i) {
    const TLine line = ClassifyLine(text.Lines[i]);
    if (line.Kind == TLineKind::Section) {
      if (place.SectionLine >= 0) break;
      if (SameName(line.Name, section)) place.SectionLine = i;
    } else if (line.Kind == TLineKind::Key && place.SectionLine >= 0) {
      place.LastKeyLine = i;
      if (place.KeyLine < 0 && SameName(line.Name, ident)) place.KeyLine = i;
    }
  }
  return place;
}

QString DecodeValue(QByteArrayView raw) {
  QByteArrayView v = TrimBlanks(raw);
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.sliced(1, v.size() - 2);
  if (v.size() > kMaxValueBytes) {
    // Never keep the first bytes of a character that was cut.
    qsizetype cut = kMaxValueBytes;
    while (cut > 0 && (static_cast<unsigned char>(v[cut]) & 0xC0) == 0x80)
      --cut;
    v = v.first(cut);
  }
  // Only the file's own first bytes may be a byte order mark (LoadText takes it off);
  // a value that starts with U+FEFF keeps it.
  QStringDecoder utf8(QStringDecoder::Utf8,
                      QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  QString s = utf8.decode(v);
  // A settings file carried over from a Windows system holds Shift_JIS.
  if (utf8.hasError()) s = Cp932ToQString(v.data(), static_cast<std::size_t>(v.size()));
  return s;
}

[[noreturn]] void RaiseWriteError(const QString& fileName) {
  throw EIniFileException(Format(Str::CannotWriteIni(), {QFileInfo(fileName).absoluteFilePath()}));
}

void SaveText(const QString& fileName, const TIniText& text) {
  const QFileInfo info(fileName);
  if (!QDir().mkpath(info.absolutePath())) RaiseWriteError(fileName);
  // The new text goes to a temporary file that replaces the old one only when all
  // of it is on disk, so a crash or a full disk never leaves half a settings file.
  QSaveFile file(info.absoluteFilePath());
  // Unbuffered, so that a short write (a full disk, a size limit) is seen here: the
  // buffered path lets it pass and would commit a truncated file.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) RaiseWriteError(fileName);
  QByteArray data;
  if (text.Bom) data += kBom;
  for (const QByteArray& line : text.Lines)
    data += line + text.Eol;
  for (qsizetype done = 0; done < data.size();) {
    const qint64 written = file.write(data.constData() + done, data.size() - done);
    if (written <= 0) {
      file.cancelWriting();
      RaiseWriteError(fileName);
    }
    done += written;
  }
  if (!file.commit()) RaiseWriteError(fileName);
}

struct TOverrideLayer {
  QHash<QString, QString> Values; // "section\nident", lower case
  bool Sealed = false;
};

TOverrideLayer& Overrides() {
  static TOverrideLayer layer;
  return layer;
}

QString OverrideKey(const QString& section, const QString& ident) {
  return section.toLower() + u'\n' + ident.toLower();
}

QString& IniFileNameOverride() {
  static QString name;
  return name;
}

} // namespace

TIniFile::TIniFile(QString fileName) : FFileName(std::move(fileName)) {}

QString TIniFile::ReadString(const QString& section, const QString& ident, const QString& def) const {
  if (!Overrides().Values.isEmpty())
    if (const std::optional<QString> value = TIniOverrides::Find(section, ident))
      return DecodeValue(value->toUtf8());
  TIniText text;
  if (LoadText(FFileName, text) != TLoadResult::Loaded) return def;
  const TKeyPlace place = FindKey(text, section, ident);
  if (place.KeyLine < 0) return def;
  return DecodeValue(ClassifyLine(text.Lines[place.KeyLine]).Value);
}

int TIniFile::ReadInteger(const QString& section, const QString& ident, int def) const {
  int value = 0;
  return TryStrToInt(ReadString(section, ident, QString()), value) ? value : def;
}

bool TIniFile::ReadBool(const QString& section, const QString& ident, bool def) const {
  return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(const QString& section, const QString& ident, const QString& value) {
  if (TIniOverrides::Sealed()) {
    TIniOverrides::Set(section, ident, value);
    return;
  }
  TIniText text;
  // An existing file that cannot be read would be lost by writing it anew.
  if (LoadText(FFileName, text) == TLoadResult::Failed) RaiseWriteError(FFileName);
  QString oneLine = value;
  oneLine.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
  const QByteArray line = ident.toUtf8() + '=' + oneLine.toUtf8();
  const TKeyPlace place = FindKey(text, section, ident);
  if (place.KeyLine >= 0) {
    // Every replacement is synced to disk; a line that already reads so is left
    // alone, which makes saving unchanged settings cheap.
    if (text.Lines[place.KeyLine] == line) return;
    text.Lines[place.KeyLine] = line;
  } else if (place.SectionLine >= 0) {
    // After the section's last key, so comments and blank lines that introduce the
    // next section stay with it.
    const qsizetype after = place.LastKeyLine >= 0 ? place.LastKeyLine : place.SectionLine;
    text.Lines.insert(after + 1, line);
  } else {
    if (!text.Lines.isEmpty() && !TrimBlanks(text.Lines.last()).isEmpty()) text.Lines.append(QByteArray());
    text.Lines.append('[' + section.toUtf8() + ']');
    text.Lines.append(line);
  }
  SaveText(FFileName, text);
}

void TIniFile::WriteInteger(const QString& section, const QString& ident, int value) {
  WriteString(section, ident, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& ident, bool value) {
  WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QString IniFileName() {
  if (!IniFileNameOverride().isEmpty()) return IniFileNameOverride();
  const QString name = QStringLiteral("Tessaline.ini");
  if (QCoreApplication::instance()) {
    // Portable use: a settings file beside the program wins, but only where it can
    // be replaced, which needs a writable folder as well as a writable file.
    const QString dir = QCoreApplication::applicationDirPath();
    const QFileInfo portable(dir + QLatin1Char('/') + name);
    if (portable.isFile() && portable.isWritable() && QFileInfo(dir).isWritable())
      return portable.absoluteFilePath();
  }
  QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is invalid and must be ignored.
  if (base.isEmpty() || QDir::isRelativePath(base)) base = QDir::homePath() + QStringLiteral("/.config");
  return base + QStringLiteral("/Tessaline/") + name;
}

void SetIniFileName(const QString& fileName) {
  IniFileNameOverride() = fileName;
}

void TIniOverrides::Set(const QString& section, const QString& ident, const QString& value) {
  Overrides().Values.insert(OverrideKey(section, ident), value);
}

std::optional<QString> TIniOverrides::Find(const QString& section, const QString& ident) {
  const auto it = Overrides().Values.constFind(OverrideKey(section, ident));
  if (it == Overrides().Values.constEnd()) return std::nullopt;
  return *it;
}

bool TIniOverrides::Sealed() {
  return Overrides().Sealed;
}

void TIniOverrides::Seal(bool sealed) {
  Overrides().Sealed = sealed;
}

void TIniOverrides::Clear() {
  Overrides() = TOverrideLayer();
}
