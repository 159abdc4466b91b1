#pragma once
// A fake printer at 72 dpi (one point is one pixel) with a 10 pt body font: single
// bytes 5 pixels wide, double-byte characters 10, rows 10 pixels high. The options
// default to a body 100 pixels wide and 10 rows high, without header or footer.

#include "support/FakePrinter.h"
#include "engine/FileMan.h"
#include "engine/PrintDocument.h"
#include "TestUtil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class EngineTest : public ::testing::Test {
protected:
  EngineTest() {
    FPrinter = static_cast<TFakePrinter*>(&FScopedPrinter.Get());
    FOptions.SetDefaultFonts();
    FOptions.PrintFlags = TPrintFlags{};
    SetBody(100, 10);
  }

  // A body of the given width in pixels and height in rows, at the top left.
  void SetBody(int width, int rows) {
    const int pageWidth = FPrinter->Dc().GetDeviceCaps(PHYSICALWIDTH);
    const int pageHeight = FPrinter->Dc().GetDeviceCaps(PHYSICALHEIGHT);
    FOptions.SetMargin(MarginLeft, {0, luPoint});
    FOptions.SetMargin(MarginTop, {0, luPoint});
    FOptions.SetMargin(MarginRight, {static_cast<double>(pageWidth - width), luPoint});
    FOptions.SetMargin(MarginBottom, {static_cast<double>(pageHeight - rows * 10), luPoint});
  }

  QString File(const QString& name, const std::string& bytes) {
    const QString path = FDir.filePath(name);
    WriteBytes(path, bytes);
    return path;
  }
  // A file of n lines "<name>1".."<name>n".
  QString Lines(const QString& name, int n) {
    std::string text;
    for (int i = 1; i <= n; ++i)
      text += name.toStdString() + std::to_string(i) + "\n";
    return File(name, text);
  }

  std::unique_ptr<TPrintDocument> Doc(std::initializer_list<QString> files) {
    auto doc = std::make_unique<TPrintDocument>();
    doc->BaseDir = FDir.path() + "/";
    doc->SetOptions(FOptions);
    for (const QString& f : files)
      doc->AddFile(f);
    return doc;
  }

  static std::pair<int, int> Layout(TPrintDocument& doc, int file, int line) {
    int start = 0;
    int count = 0;
    doc.FileMan().GetLayout(file, line, start, count);
    return {start, count};
  }
  static std::pair<int, int> FileRows(TPrintDocument& doc, int file) {
    int first = 0;
    int last = 0;
    doc.FileMan().GetFileRows(file, first, last);
    return {first, last};
  }

private:
  TScopedPrinter FScopedPrinter{std::make_unique<TFakePrinter>(72)};

protected:
  QTemporaryDir FDir;
  TPrintOptions FOptions;
  TFakePrinter* FPrinter = nullptr;
};
