#include "ui/PrinterProperties.h"

#include <QChildEvent>
#include <QDialog>
#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QTabWidget>

namespace {

// Each control's group: the group is what the user sees, with its caption.
QWidget* GroupOf(QWidget* control) {
  for (QWidget* w = control ? control->parentWidget() : nullptr; w; w = w->parentWidget())
    if (qobject_cast<QGroupBox*>(w)) return w;
  return control;
}

// The print dialog's own output file box is enabled exactly while a file is chosen
// instead of a queue.
bool PrintsToFile(const QPrintDialog* dialog) {
  const auto* file = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("filename")) : nullptr;
  return file && file->isEnabled();
}

// Scheduling, billing, priority, banner pages and the driver's options are asked of
// a CUPS queue; a PDF file is written by the program itself, which has none of them.
void ShowQueueOnlyTabs(QWidget* properties, bool shown) {
  for (QTabWidget* tabs : properties->findChildren<QTabWidget*>()) {
    for (int i = 0; i < tabs->count(); ++i) {
      QWidget* page = tabs->widget(i);
      const bool queueOnly = page->objectName() == QLatin1String("cupsPropertiesPage") ||
                             page->findChild<QWidget*>(QStringLiteral("cupsPropertiesPage")) ||
                             page->findChild<QWidget*>(QStringLiteral("jobHoldComboBox"));
      if (queueOnly) tabs->setTabVisible(i, shown);
    }
  }
}

// Watches the print dialog for the properties dialogs it makes, and trims each as
// it is shown, when its controls exist.
class TPropertiesTrimmer : public QObject {
public:
  explicit TPropertiesTrimmer(QPrintDialog* parent) : QObject(parent), FPrintDialog(parent) {}

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ChildAdded) {
      // The child is still being made: it is looked at once it shows.
      QObject* child = static_cast<QChildEvent*>(event)->child();
      if (child && child->isWidgetType()) child->installEventFilter(this);
    } else if (event->type() == QEvent::Show) {
      if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isWindow()) {
        if (dialog != FPrintDialog) ShowQueueOnlyTabs(dialog, !PrintsToFile(FPrintDialog));
        if (HideProgramLayoutControls(dialog)) dialog->adjustSize();
      }
    }
    return QObject::eventFilter(watched, event);
  }

private:
  QPrintDialog* FPrintDialog;
};

} // namespace

bool HideProgramLayoutControls(QWidget* root) {
  bool hidden = false;
  if (!root) return hidden;
  for (const char* name : {"topMargin", "pagesPerSheetCombo"}) {
    QWidget* group = GroupOf(root->findChild<QWidget*>(QLatin1String(name)));
    if (group && !group->isHidden()) {
      group->hide();
      hidden = true;
    }
  }
  return hidden;
}

void HideProgramLayoutControls(QPrintDialog& dialog) {
  auto* trimmer = new TPropertiesTrimmer(&dialog);
  dialog.installEventFilter(trimmer);
  for (QWidget* child : dialog.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    child->installEventFilter(trimmer);
}
