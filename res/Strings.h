#pragma once
// Every message text of the program, in one place.

#include <QString>

namespace Str {

inline QString NoUnit() { return QStringLiteral("単位が指定されていません"); }
inline QString NoPrinter() { return QStringLiteral("プリンタがインストールされていません"); }
inline QString BodyTooSmall() { return QStringLiteral("本文を印刷できません。余白を調整してください"); }

// Text file store
inline QString CannotOpenFile() { return QStringLiteral("ファイル %s は開けません"); }

// Converters and the input codes they offer
inline QString ConvPlainName() { return QStringLiteral("使用しない"); }
inline QString ConvJcodeName() { return QStringLiteral("jcode.dll"); }
inline QString ConvCodeAuto() { return QStringLiteral("自動判別"); }
inline QString ConvCodeJis() { return QStringLiteral("ISO-2022-JP (JIS)"); }
inline QString ConvCodeEuc() { return QStringLiteral("EUC-JP"); }

} // namespace Str
