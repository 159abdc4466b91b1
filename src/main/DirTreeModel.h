#pragma once
// The directory tree of the main window: one top item, the root of a volume ("/"
// itself, or the folder another volume is mounted on), and below it the
// subdirectories, read from the file system only when an item is first opened.
// Names keep the file system's bytes (see FileName.h), so every directory can be
// shown and chosen, also one whose name is not UTF-8. Hidden directories are not
// shown. The tree does not watch the file system: it reads again when it is reset,
// or a directory at a time (Reload).

#include <QAbstractItemModel>
#include <QString>

#include <memory>

class TDirTreeModel : public QAbstractItemModel {
  Q_OBJECT
public:
  enum TRole { PathRole = Qt::UserRole + 1 }; // the item's absolute path

  explicit TDirTreeModel(QObject* parent = nullptr);
  ~TDirTreeModel() override;

  // The directory of the top item; the tree starts over when it changes.
  void SetRootPath(const QString& path);
  QString RootPath() const;
  // The item of path (absolute and clean), reading the directories on the way to it;
  // invalid when path is not below the root or a directory on the way is not shown.
  QModelIndex IndexOf(const QString& path);
  QString PathOf(const QModelIndex& index) const;
  // Reads the subdirectories of index again: those gone are removed, new ones put in
  // their places, and the others keep their items (and with them what is open).
  void Reload(const QModelIndex& index);

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // A folder without subfolders has no children, so the view draws no expand mark.
  bool hasChildren(const QModelIndex& parent = {}) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

private:
  struct TNode;
  TNode* NodeOf(const QModelIndex& index) const;
  QModelIndex IndexOfNode(const TNode* node) const;
  void Load(TNode* node);

  std::unique_ptr<TNode> FRoot; // the invisible parent of the top item
};
