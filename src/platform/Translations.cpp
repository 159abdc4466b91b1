#include "platform/Translations.h"

#include "res/Strings.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstring>

namespace {

// The texts the toolkit's catalogue lacks. Asked before the catalogue (the last
// translator installed is asked first), it answers only for its own texts.
class TToolkitSupplement : public QTranslator {
public:
  using QTranslator::QTranslator;
  QString translate(const char* context, const char* source, const char* disambiguation, int) const override {
    if (!context || !source) return {};
    for (const Str::TToolkitText& t : Str::ToolkitTexts)
      if (std::strcmp(t.Context, context) == 0 && std::strcmp(t.Source, source) == 0 &&
          std::strcmp(t.Disambiguation, disambiguation ? disambiguation : "") == 0)
        return QString::fromUtf8(t.Text);
    return {};
  }
  bool isEmpty() const override { return false; }
};

} // namespace

bool InstallToolkitTranslations() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  const QString name = QStringLiteral("qtbase_ja");
  if (app->findChild<QTranslator*>(name, Qt::FindDirectChildrenOnly)) return true;
  // The interface is Japanese whatever the environment's language is, so the
  // catalogue is chosen by name, not by the user's locale.
  auto* translator = new QTranslator(app);
  translator->setObjectName(name);
  if (!translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  if (!QCoreApplication::installTranslator(translator)) return false;
  QCoreApplication::installTranslator(new TToolkitSupplement(translator));
  return true;
}
