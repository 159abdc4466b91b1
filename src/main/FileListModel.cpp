/*
 * Presents a TFileList to Qt's item views without copying its rows: counts, cell texts and ticks
 * are read from the list on each request. The list's signals are passed on as model signals, so
 * views learn of resets and changed rows through the connections made in the constructor. A tick
 * set in a view travels the other way, through setData into the list. Icons are looked up in the
 * theme on first use and kept by image index.
 */
#include "main/FileListModel.h"

#include "res/Strings.h"

#include <QMimeData>

TFileListModel::TFileListModel(TFileList& list, QObject* parent) : QAbstractTableModel(parent), FList(list) {
  // The list has to signal before and after it replaces its rows, since Qt requires
  // beginResetModel and endResetModel to come as a pair around the change.
  connect(&FList, &TFileList::RowsAboutToBeReset, this, [this] { beginResetModel(); });
  connect(&FList, &TFileList::RowsReset, this, [this] { endResetModel(); });
  connect(&FList, &TFileList::RowsChanged, this,
          [this](int first, int last) { emit dataChanged(index(first, 0), index(last, lcEncoding)); });
  // Stops at lcLocation because headerData takes the encoding caption from Str, not from the list.
  connect(&FList, &TFileList::ColumnCaptionsChanged, this,
          [this] { emit headerDataChanged(Qt::Horizontal, lcName, lcLocation); });
}

void TFileListModel::SetFallbackIcon(const QIcon& icon) {
  // Kept icons may be the old fallback, so they are dropped and looked up again on demand.
  FFallback = icon;
  FIcons.clear();
}

QIcon TFileListModel::IconOf(int imageIndex) const {
  if (imageIndex < 0) return FFallback;
  // Grows on demand: index 5 with two entries resizes to 6, and the new null entries are filled
  // when first asked for.
  if (static_cast<std::size_t>(imageIndex) >= FIcons.size())
    FIcons.resize(static_cast<std::size_t>(imageIndex) + 1);
  QIcon& icon = FIcons[static_cast<std::size_t>(imageIndex)];
  if (icon.isNull()) {
    icon = QIcon::fromTheme(SystemImageList::IconName(imageIndex),
                            QIcon::fromTheme(SystemImageList::GenericIconName(imageIndex), FFallback));
  }
  return icon;
}

int TFileListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : FList.Count();
}

int TFileListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ListColumnCount;
}

QVariant TFileListModel::data(const QModelIndex& index, int role) const {
  // A view may still hold an index past the end of a list that has shrunk; it gets an empty value.
  if (!index.isValid() || index.row() >= FList.Count()) return {};
  const TListItem& row = FList.Item(index.row());
  switch (role) {
  case Qt::DisplayRole:
  case Qt::ToolTipRole:
    return GetListItemText(row, index.column());
  case Qt::CheckStateRole:
    if (index.column() == lcName) return row.Checked ? Qt::Checked : Qt::Unchecked;
    break;
  case Qt::DecorationRole:
    if (index.column() == lcName) return IconOf(GetListItemImageIndex(row));
    break;
  case Qt::TextAlignmentRole:
    if (index.column() == lcSize) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    break;
  default:
    break;
  }
  return {};
}

bool TFileListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.column() != lcName || role != Qt::CheckStateRole) return false;
  // Qt::Checked is 2, so any other value unticks, even a bool true, which converts to 1.
  FList.SetChecked(index.row(), value.toInt() == Qt::Checked);
  return true;
}

Qt::ItemFlags TFileListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f =
      Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
  if (index.column() == lcName) f |= Qt::ItemIsUserCheckable;
  return f;
}

QVariant TFileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= ListColumnCount) return {};
  if (role == Qt::DisplayRole)
    return section == lcEncoding ? Str::ColumnEncoding() : FList.ColumnCaption(section);
  if (role == Qt::TextAlignmentRole && section == lcSize)
    return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
  // While the order is hand-made the arrow still names the last sort's key, and the
  // sort menu checks none: the arrow's tip says which order is shown.
  if (role == Qt::ToolTipRole && FList.ManualOrder() &&
      section == static_cast<int>(MakeSortFlags(FList.SortInfo(), false) & sfColumnMask))
    return Str::ColumnHandMadeOrder();
  return {};
}

QString TFileListModel::RowsMimeType() {
  return QStringLiteral("application/x-tessaline-file-rows");
}

QStringList TFileListModel::mimeTypes() const {
  return {RowsMimeType()};
}

QMimeData* TFileListModel::mimeData(const QModelIndexList& indexes) const {
  // With a null result Qt's views start no drag.
  if (indexes.isEmpty()) return nullptr;
  auto* data = new QMimeData; // handed over to the drag, which owns it
  data->setData(RowsMimeType(), QByteArray());
  return data;
}

Qt::DropActions TFileListModel::supportedDragActions() const {
  return Qt::MoveAction;
}

Qt::DropActions TFileListModel::supportedDropActions() const {
  return Qt::MoveAction;
}
