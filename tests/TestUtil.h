#pragma once
// Small helpers shared by the tests.

#include <QString>

#include <string>

// The path of a checked-in fixture file.
QString FixturePath(const QString& name);
// Writes bytes to a file, creating it; fails the test when it cannot.
void WriteBytes(const QString& path, const std::string& bytes);
std::string ReadBytes(const QString& path);
// Shift_JIS bytes of a UTF-8 literal, for readable test tables.
std::string Sjis(const char* utf8);
