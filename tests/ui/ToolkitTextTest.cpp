// The toolkit's own dialogs speak Japanese, as the program does.
#include "platform/Translations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QFile>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The texts a user reads in a window, also on the parts that show only with some
// printers: its title, labels, buttons, group titles, tabs and tooltips, with the
// mnemonic marks taken out.
QStringList ShownTexts(QWidget& window) {
  QStringList texts{window.windowTitle()};
  for (const QLabel* w : window.findChildren<QLabel*>())
    texts << w->text();
  for (const QAbstractButton* w : window.findChildren<QAbstractButton*>())
    texts << w->text();
  for (const QGroupBox* w : window.findChildren<QGroupBox*>())
    texts << w->title();
  for (const QTabWidget* w : window.findChildren<QTabWidget*>())
    for (int i = 0; i < w->count(); ++i)
      texts << w->tabText(i);
  for (const QWidget* w : window.findChildren<QWidget*>())
    texts << w->toolTip();
  for (QString& t : texts)
    t.remove(u'&');
  return texts;
}

// English left in a window: a text with Latin letters and no Japanese. Only the
// program's name and "OK" read alike in both languages.
QStringList EnglishIn(QWidget& window) {
  static const QRegularExpression latin(QStringLiteral("[A-Za-z]{2,}"));
  static const QRegularExpression japanese(QStringLiteral("[\\x{3000}-\\x{9FFF}\\x{FF00}-\\x{FFEF}]"));
  QStringList english;
  for (const QString& t : ShownTexts(window))
    if (t.contains(latin) && !t.contains(japanese) && t != QLatin1String("OK") &&
        t != QLatin1String("Tessaline"))
      english << t;
  return english;
}

// Chooses the print dialog's own entry for printing to a file, the last of its
// printers, whatever queues CUPS lists; it names the file.
void ChooseFileEntry(QPrintDialog& print, const QString& file) {
  auto* printers = print.findChild<QComboBox*>(QStringLiteral("printers"));
  ASSERT_NE(printers, nullptr);
  printers->setCurrentIndex(printers->count() - 1);
  auto* name = print.findChild<QLineEdit*>(QStringLiteral("filename"));
  ASSERT_NE(name, nullptr);
  ASSERT_TRUE(name->isEnabled());
  name->setText(file);
}

TEST(ToolkitTextTest, PrintPageSetupAndFontDialogsAreJapanese) {
  ASSERT_TRUE(InstallToolkitTranslations()) << "Qt's Japanese catalogue qtbase_ja.qm is not installed";
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  QPrintDialog print(&printer);
  QPageSetupDialog setup(&printer);
  QFontDialog font;
  font.setOption(QFontDialog::DontUseNativeDialog);
  QMessageBox question(QMessageBox::Question, QStringLiteral("Tessaline"), QStringLiteral("?"),
                       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  // A queue's model and options are the driver's words; the file printer has none.
  print.show();
  ChooseFileEntry(print, QDir::temp().filePath(QStringLiteral("tessaline-unused.pdf")));
  for (QWidget* window : std::initializer_list<QWidget*>{&print, &setup, &font, &question}) {
    SCOPED_TRACE(window->metaObject()->className());
    EXPECT_EQ(EnglishIn(*window), QStringList());
  }
  // The printer's properties, a dialog of their own.
  auto* properties = print.findChild<QPushButton*>(QStringLiteral("properties"));
  ASSERT_NE(properties, nullptr);
  QStringList english{QStringLiteral("(not shown)")};
  QTimer::singleShot(0, &print, [&] {
    if (QWidget* dialog = QApplication::activeModalWidget(); dialog && dialog != &print) {
      english = EnglishIn(*dialog);
      dialog->close();
    }
  });
  properties->click();
  EXPECT_EQ(english, QStringList());
}

// Printing to a file that exists asks before it is replaced, in Japanese.
TEST(ToolkitTextTest, OverwriteQuestionIsJapanese) {
  ASSERT_TRUE(InstallToolkitTranslations());
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("out.pdf"));
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(file);
  QPrintDialog print(&printer);
  QString asked;
  // The question comes from the dialog's own OK button.
  QTimer::singleShot(0, &print, [&] {
    ChooseFileEntry(print, file);
    QDialogButtonBox* buttons = print.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    buttons->button(QDialogButtonBox::Ok)->click();
  });
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      asked = box->text();
      box->reject();
      QTimer::singleShot(0, &print, [&] { print.reject(); });
    }
  });
  poll.start(10);
  print.exec();
  poll.stop();
  ASSERT_FALSE(asked.isEmpty());
  EXPECT_TRUE(asked.contains(QStringLiteral("out.pdf"))) << asked.toStdString();
  EXPECT_TRUE(asked.contains(QRegularExpression(QStringLiteral("[\\x{3040}-\\x{30FF}]"))))
      << asked.toStdString();
}

} // namespace
