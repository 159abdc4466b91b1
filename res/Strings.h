#pragma once
// Every message text of the program, in one place.

#include <QString>

namespace Str {

inline QString NoUnit() { return QStringLiteral("単位が指定されていません"); }
inline QString NoPrinter() { return QStringLiteral("プリンタがインストールされていません"); }
inline QString BodyTooSmall() { return QStringLiteral("本文を印刷できません。余白を調整してください"); }

} // namespace Str
