#pragma once
// The file list as an item model: one model behind every view style of the main
// window's list (icons, small icons, list, details). Column 0 carries the file
// name, the tick and the icon; the header shows the captions with the sort arrow.

#include "main/FileList.h"

#include <QAbstractTableModel>
#include <QIcon>

#include <vector>

class TFileListModel : public QAbstractTableModel {
  Q_OBJECT
public:
  explicit TFileListModel(TFileList& list, QObject* parent = nullptr);

  TFileList& List() const { return FList; }
  // The icon of rows for which the icon theme has none.
  void SetFallbackIcon(const QIcon& icon);
  QIcon IconOf(int imageIndex) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Rows are dragged only inside the list, to be moved; the payload is a marker.
  static QString RowsMimeType();
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::DropActions supportedDragActions() const override;
  Qt::DropActions supportedDropActions() const override;

private:
  TFileList& FList;
  QIcon FFallback;
  mutable std::vector<QIcon> FIcons; // by image index
};
