#include "preview/DlgFileList.h"

#include "ui_DlgFileList.h"

#include <algorithm>

#include "engine/PrintDocument.h"
#include "platform/FileName.h"

#include <QHeaderView>
#include <QScopeGuard>

namespace {
constexpr int PageColumnWidth = 80;
}

TForm_FileList::TForm_FileList(QWidget* owner) : QDialog(owner), FUi(std::make_unique<Ui::Form_FileList>()) {
  FUi->setupUi(this);
  // A resizable frame with the system menu and the maximize box.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  QHeaderView& header = *FUi->LstFiles->header();
  header.setSectionsClickable(false);
  header.setSectionsMovable(false);
  header.setStretchLastSection(false);
  // The name takes whatever width the page column leaves.
  header.setSectionResizeMode(0, QHeaderView::Stretch);
  header.setSectionResizeMode(1, QHeaderView::Fixed);
  header.resizeSection(1, PageColumnWidth);
  connect(FUi->CmdOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(FUi->CmdCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(FUi->LstFiles, &QTreeWidget::itemSelectionChanged, this, &TForm_FileList::UpdateOkButton);
  // Only a row reports a double click; one on the empty space below the rows is
  // not heard.
  connect(FUi->LstFiles, &QAbstractItemView::doubleClicked, this, &TForm_FileList::LstFilesDblClick);
  // No selection signal has fired yet, so the button's first state is set by hand.
  UpdateOkButton();
}

TForm_FileList::~TForm_FileList() = default;

void TForm_FileList::LoadFiles(TPrintDocument* doc) {
  QTreeWidget& list = *FUi->LstFiles;
  list.setUpdatesEnabled(false);
  const auto resume = qScopeGuard([&list] { list.setUpdatesEnabled(true); });
  list.clear();
  if (!doc) return;
  QList<QTreeWidgetItem*> rows;
  const int count = doc->FileCount();
  const int pageCount = doc->PageLimit > 0 ? doc->PageCount() : 0;
  rows.reserve(count);
  for (int i = 0; i < count; ++i) {
    TPrintFileInfo info;
    doc->GetFileInfo(i, info);
    // Under the preview's page limit the last file ends where the pages shown end.
    const int last = doc->PageLimit > 0 ? std::min(info.LastPage, pageCount) : info.LastPage;
    QString pages = QString::number(info.FirstPage);
    if (last > info.FirstPage) pages += u'-' + QString::number(last);
    // Bytes of a name that are not UTF-8 show as \xNN, as everywhere else.
    rows.append(new QTreeWidgetItem(QStringList{DisplayFileName(doc->GetFileName(i)), pages}));
  }
  list.addTopLevelItems(rows);
}

void TForm_FileList::SelectIndex(int index) {
  QTreeWidget& list = *FUi->LstFiles;
  if (index < 0) {
    list.clearSelection();
  } else if (index < list.topLevelItemCount()) {
    QTreeWidgetItem* item = list.topLevelItem(index);
    item->setSelected(true);
    list.setCurrentItem(item);
    list.scrollToItem(item, QAbstractItemView::EnsureVisible);
  }
  UpdateOkButton();
}

int TForm_FileList::SelectedIndex() const {
  const QList<QTreeWidgetItem*> selected = FUi->LstFiles->selectedItems();
  return selected.isEmpty() ? -1 : FUi->LstFiles->indexOfTopLevelItem(selected.first());
}

void TForm_FileList::UpdateOkButton() {
  FUi->CmdOK->setEnabled(SelectedIndex() >= 0);
}

void TForm_FileList::LstFilesDblClick(const QModelIndex&) {
  // Clicking the button instead of accepting directly keeps one way out of the dialog, the same
  // for both gestures.
  if (FUi->CmdOK->isEnabled()) FUi->CmdOK->click();
}
